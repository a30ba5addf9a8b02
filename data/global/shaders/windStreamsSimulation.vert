#version 120
// The wind-stream pass: one quad over the whole state target; every
// fragment is one stream's texel.
attribute vec3 a_position;
varying vec2 v_texel;

void main() {
    v_texel = a_position.xy * 0.5 + 0.5;
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
