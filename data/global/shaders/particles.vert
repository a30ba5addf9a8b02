#version 120
// Particles: positions, texture coordinates and one colour per vertex (the
// particle's own).
attribute vec3 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
uniform mat4 u_mvpMtx;
varying vec2 v_texcoord;
varying vec4 v_color;

void main() {
    v_texcoord = a_texcoord;
    v_color = a_color;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
