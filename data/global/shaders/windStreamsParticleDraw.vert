#version 120
#extension GL_ARB_draw_instanced : require
// One small triangle per stream, at its head, pointing along the wind.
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
uniform float u_velocityFactor;
uniform vec2 u_windRange;
uniform float u_fadeFactor;
uniform float u_particleScale;
varying vec4 v_color;

void main() {
    vec2 dim = max(u_stateTextureDim, vec2(1.0));
    float index = float(gl_InstanceIDARB);
    vec2 texel = (vec2(mod(index, dim.x), floor(index / dim.x)) + 0.5) / dim;
    vec4 state = texture2DLod(s_tex2, texel, 0.0);
    vec2 cell = (state.xy + u_forceGridOffset) / max(u_forceGridCellsize, 0.0001);
    vec2 w = texture2DLod(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0)), 0.0).xy;
    float speed = length(w);
    vec2 dir = speed > 0.0001 ? w / speed : vec2(1.0, 0.0);
    vec2 corner = vec2(a_position.x * dir.x - a_position.y * dir.y, a_position.x * dir.y + a_position.y * dir.x);
    float strength = clamp((speed - u_windRange.x) / max(u_windRange.y - u_windRange.x, 0.0001), 0.0, 1.0);
    float life = state.w > 0.0 ? clamp(state.z / state.w, 0.0, 1.0) : 1.0;
    v_color = vec4(u_blendcolor.rgb, u_blendcolor.a * sin(life * 3.14159) * max(strength, u_fadeFactor));
    gl_Position = u_mvpMtx * vec4(state.xy + corner * u_particleScale * 10.0, a_position.z, 1.0);
}
