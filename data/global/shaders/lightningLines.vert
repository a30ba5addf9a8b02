#version 120
#extension GL_ARB_draw_instanced : require
// Lightning: every instance draws the strip (x from 0 to 1 along the bolt,
// y = -0.5 or 0.5 across it) as one thin line from the node to the target,
// jittered sideways by the noise texture; instances spread a little and
// flicker with time, so thousands of them make a glowing bundle.
attribute vec3 a_position;
uniform mat4 u_mvpMtx;
uniform vec4 u_blendcolor;
uniform float time;
uniform sampler2D s_tex0;
uniform vec2 u_noiseTextureDim;
uniform vec4 u_mainDir;
uniform int u_subdivisions;
uniform float u_instanceCount;
varying vec4 v_color;

float noiseAt(float index) {
    vec2 dim = max(u_noiseTextureDim, vec2(1.0));
    return texture2DLod(s_tex0, (vec2(mod(index, dim.x), mod(floor(index / dim.x), dim.y)) + 0.5) / dim, 0.0).x;
}

void main() {
    float instance = float(gl_InstanceIDARB);
    float x = a_position.x;
    float segment = floor(x * float(max(u_subdivisions, 1)) + 0.5);
    float flicker = floor(time * 20.0);
    // No offset at both ends: the bolt always joins node and target.
    float ends = sin(3.14159265 * x);
    float jitter = (noiseAt(segment * 7.0 + instance * 13.0 + flicker * 101.0) - 0.5) * ends;
    float spread = (noiseAt(instance + flicker) - 0.5) * 0.25 * ends;
    float reach = sqrt(dot(u_mainDir.xy, u_mainDir.xy));
    float width = 0.02 * max(reach, 1.0);
    float across = (jitter + spread) * 0.2 * reach + a_position.y * width;
    vec2 p = u_mainDir.xy * x + u_mainDir.zw * across;
    v_color = u_blendcolor;
    v_color.a *= 1.0 / max(sqrt(max(u_instanceCount, 1.0)) * 0.1, 1.0);
    gl_Position = u_mvpMtx * vec4(p, a_position.z, 1.0);
}
