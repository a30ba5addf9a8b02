#version 120
// Positions only: the draw's colour fills the shape.
attribute vec3 a_position;
uniform mat4 u_mvpMtx;

void main() {
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
