// One step of a stream: (x, y) its head in the simulation node's space, z
// its age in seconds, w its lifetime. A stream that has not started (far
// outside, as every texel begins) or has lived its time starts again at
// its seed with a lifetime from the noise texture, then drifts with the
// static wind of the grid texture.
uniform sampler2D s_tex0;      // noise
uniform sampler2D s_tex1;      // the grid's static wind
uniform sampler2D s_tex2;      // the previous state
uniform sampler2D s_tex3;      // seed positions
uniform vec2 u_noiseTextureDim;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridOffset;
uniform float u_forceGridT;
uniform float u_dt;
uniform float u_velocityFactor;
uniform float u_stretchFactor;
uniform float u_controlPointCount;
uniform vec2 u_lifetimeRange;
uniform float time;
varying vec2 v_texel;

vec2 windAt(vec2 p) {
    vec2 cell = (p + u_forceGridOffset) / max(u_forceGridCellsize, 0.0001);
    return texture2D(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0))).xy;
}

void main() {
    vec4 state = texture2D(s_tex2, v_texel);
    vec4 n = texture2D(s_tex0, fract(v_texel * 7.13 + vec2(time * 0.37, time * 0.11)));
    float lifetime = mix(max(u_lifetimeRange.x, 0.5), max(u_lifetimeRange.y, 1.0), n.x);
    if (state.x < -90000.0 || state.z > state.w) {
        vec2 seed = texture2D(s_tex3, v_texel).xy;
        // Started streams spread their restarts with a random age.
        float age = state.x < -90000.0 ? n.y * lifetime : 0.0;
        state = vec4(seed, age, lifetime);
    }
    // u_forceGridT slows the drift: 0 moves with the full wind.
    vec2 wind = windAt(state.xy) * (1.0 - clamp(u_forceGridT, 0.0, 1.0));
    state.xy += wind * u_velocityFactor * u_dt;
    state.z += u_dt;
    gl_FragColor = state;
}
