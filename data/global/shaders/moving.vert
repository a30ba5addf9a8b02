#version 120
// A texture that drifts: the picture moves by "speed" texture sizes per
// second of game time along the texture's own axes, and "scale" repeats it
// across the quad. A zero scale component counts as one, so a renderer
// made with the defaults shows its texture as it is. Only the fraction of
// the drift matters to a repeating texture; keeping just that keeps the
// coordinates exact however long the game runs.
attribute vec3 a_position;
attribute vec2 a_texcoord;
uniform mat4 u_mvpMtx;
uniform vec2 scale;
uniform vec2 speed;
uniform float time;
varying vec2 v_texcoord;

void main() {
    vec2 repeats = mix(scale, vec2(1.0), vec2(equal(scale, vec2(0.0))));
    vec2 drift = fract(speed * time);
    v_texcoord = (gl_TextureMatrix[0] * vec4(a_texcoord, 0.0, 1.0)).xy * repeats - drift;
    gl_Position = u_mvpMtx * vec4(a_position, 1.0);
}
