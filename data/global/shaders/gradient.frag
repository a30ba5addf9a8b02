// The engine puts the version line and its defines before this text.
// "scale" squeezes the gradient towards the top: at 2 the bottom colour is
// reached half way down, below 1 the bottom edge keeps some of the top.
uniform sampler2D u_texture;
uniform vec4 u_blendcolor;
uniform float scale;
uniform vec4 blendcolorTop;
uniform vec4 blendcolorBottom;
varying vec2 v_texcoord;
varying float v_depthInQuad;

void main() {
    float t = clamp(v_depthInQuad * scale, 0.0, 1.0);
    vec4 gradient = mix(blendcolorTop, blendcolorBottom, t);
    gl_FragColor = texture2D(u_texture, v_texcoord) * gradient * u_blendcolor;
}
