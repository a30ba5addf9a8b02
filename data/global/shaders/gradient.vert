#version 120
// A textured quad whose colour runs from the top colour at its upper edge
// to the bottom colour at its lower edge. Sprite quads are centred on their
// node, so the sign of the vertex's y says which edge it lies on, whatever
// part of the texture the quad shows.
attribute vec3 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_mvpMtx;
varying vec2 v_texcoord;
varying float v_depthInQuad;

void main() {
    v_texcoord = (gl_TextureMatrix[0] * vec4(a_texcoord, 0.0, 1.0)).xy;
    v_depthInQuad = a_position.y > 0.0 ? 0.0 : 1.0;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
