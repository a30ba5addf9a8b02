// The state's first channel as the shape's alpha, the wind moving the
// noise over it.
uniform sampler2D s_tex0;
uniform sampler2D s_tex1;
uniform sampler2D s_tex2;
uniform vec4 u_blendcolor;
uniform float u_forceGridT;
uniform float u_dt;
uniform vec2 u_stateTextureDim;
varying vec2 v_uv;

void main() {
    vec2 wind = texture2D(s_tex1, v_uv).xy;
    float noise = texture2D(s_tex0, v_uv * 4.0 + wind * u_forceGridT).r;
    float amount = texture2D(s_tex2, v_uv).r;
    gl_FragColor = vec4(u_blendcolor.rgb, u_blendcolor.a * clamp(amount * mix(0.7, 1.0, noise), 0.0, 1.0));
}
