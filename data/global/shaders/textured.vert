#version 120
// Positions and texture coordinates; the material's texture scale reaches
// the coordinates through the texture matrix.
attribute vec3 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_mvpMtx;
varying vec2 v_texcoord;

void main() {
    v_texcoord = (gl_TextureMatrix[0] * vec4(a_texcoord, 0.0, 1.0)).xy;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
