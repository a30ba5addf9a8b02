// The state's first channel as the shape's alpha, the wind moving the
// noise over it. Over its last cells toward each edge of the grid the
// state thins out to nothing: a quantity that reaches the grid's edge (the
// splat circles through the whole field) would otherwise stop at a hard
// straight line where the view shows the sky beyond it.
uniform sampler2D s_tex0;
uniform sampler2D s_tex1;
uniform sampler2D s_tex2;
uniform vec4 u_blendcolor;
uniform float u_forceGridT;
uniform float u_dt;
uniform vec2 u_stateTextureDim;
uniform vec2 u_forceGridTextureDim;
varying vec2 v_uv;

// How many of the grid's cells the thinning takes.
const float edgeCells = 3.0;

void main() {
    vec2 wind = texture2D(s_tex1, v_uv).xy;
    float noise = texture2D(s_tex0, v_uv * 4.0 + wind * u_forceGridT).r;
    float amount = texture2D(s_tex2, v_uv).r;
    vec2 cells = max(u_forceGridTextureDim, vec2(1.0));
    vec2 fromEdge = min(v_uv, 1.0 - v_uv) * cells;
    float edge = smoothstep(0.0, edgeCells, min(fromEdge.x, fromEdge.y));
    gl_FragColor = vec4(u_blendcolor.rgb, u_blendcolor.a * edge * clamp(amount * mix(0.7, 1.0, noise), 0.0, 1.0));
}
