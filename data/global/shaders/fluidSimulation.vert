#version 120
// Every solver step covers its whole target with one quad.
attribute vec3 a_position;
varying vec2 v_uv;

void main() {
    v_uv = a_position.xy * 0.5 + 0.5;
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
