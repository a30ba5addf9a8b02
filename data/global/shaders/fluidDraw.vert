#version 120
// A fluid or wind state drawn over a shape: the state texture is read
// where the vertex lies in the grid.
attribute vec3 a_position;
uniform mat4 u_mvpMtx;
uniform vec2 u_forceGridOffset;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridCellsize;
varying vec2 v_uv;

void main() {
    vec2 cell = (a_position.xy + u_forceGridOffset) / max(u_forceGridCellsize, 0.0001);
    v_uv = cell / max(u_forceGridTextureDim, vec2(1.0));
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
