#version 120
#extension GL_ARB_draw_instanced : require
// One ribbon per stream: u along the ribbon (0 at the head, 1 at the
// tail), v across it. The ribbon trails behind the head against the wind,
// longer where the wind is strong, and fades with age and towards its
// tail.
attribute vec3 a_position;
uniform mat4 u_mvpMtx;
uniform vec4 u_blendcolor;
uniform sampler2D s_tex1;
uniform sampler2D s_tex2;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridOffset;
uniform float u_forceGridT;
uniform float u_dt;
uniform vec2 u_stateTextureDim;
uniform float u_controlPointCount;
uniform float u_velocityFactor;
uniform float u_stretchFactor;
uniform vec2 u_windRange;
uniform float u_streamWidth;
uniform float u_fadeFactor;
varying vec4 v_color;

vec2 windAt(vec2 p) {
    vec2 cell = (p + u_forceGridOffset) / max(u_forceGridCellsize, 0.0001);
    return texture2DLod(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0)), 0.0).xy;
}

void main() {
    vec2 dim = max(u_stateTextureDim, vec2(1.0));
    float index = float(gl_InstanceIDARB);
    vec2 texel = (vec2(mod(index, dim.x), floor(index / dim.x)) + 0.5) / dim;
    vec4 state = texture2DLod(s_tex2, texel, 0.0);
    // Walk back along the wind from the head, one control point at a time.
    float steps = max(u_controlPointCount, 1.0);
    float walked = a_position.x * steps;
    vec2 p = state.xy;
    vec2 dir = vec2(1.0, 0.0);
    float speed = 0.0;
    for (int i = 0; i < 64; ++i) {
        if (float(i) >= walked)
            break;
        vec2 w = windAt(p);
        speed = length(w);
        dir = speed > 0.0001 ? w / speed : dir;
        p -= w * u_stretchFactor * 0.05 * u_velocityFactor;
    }
    vec2 across = vec2(-dir.y, dir.x) * a_position.y * u_streamWidth * (1.0 - a_position.x);
    float strength = clamp((speed - u_windRange.x) / max(u_windRange.y - u_windRange.x, 0.0001), 0.0, 1.0);
    float life = state.w > 0.0 ? clamp(state.z / state.w, 0.0, 1.0) : 1.0;
    float fade = sin(life * 3.14159) * (1.0 - a_position.x) * strength;
    v_color = vec4(u_blendcolor.rgb, u_blendcolor.a * clamp(max(fade, u_fadeFactor * strength), 0.0, 1.0));
    gl_Position = u_mvpMtx * vec4(p + across, a_position.z, 1.0);
}
