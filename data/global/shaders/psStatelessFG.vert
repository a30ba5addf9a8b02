#version 120
#extension GL_ARB_draw_instanced : require
// Wind-driven particles: the wind's push scaled by u_forceFactor.
//
// Stateless particles: every instance of the emitter shape is one
// particle, worked out from its index, the time since the effect started
// and its texel of the noise texture. A particle is born every
// 1 / u_emissionRate seconds and lives for its lifetime; the instances
// take turns, so u_particlesInSystem of them cycle through the births.
attribute vec3 a_position;
uniform mat4 u_mvpMtx;
uniform vec4 u_blendcolor;
uniform float time;
uniform sampler2D s_tex0;
uniform vec2 u_noiseTextureDim;
uniform vec2 u_angularVelocityRangeRad;
uniform float u_duration;
uniform float u_emissionRate;
uniform vec2 u_excentricityRange;
uniform vec2 u_force;
uniform vec2 u_lifetimeRange;
uniform float u_mass;
uniform vec2 u_scaleRange;
uniform vec2 u_targetScaleRange;
uniform vec4 u_spawnPosRange;
uniform float u_spawnTime;
uniform vec4 u_velocityRange;
uniform float u_particlesInSystem;
uniform vec2 u_angularRangeRad;
uniform bool u_centrifugal;
uniform float u_colorVariation;
uniform bool u_fadeOut;
uniform bool u_reverse;
uniform sampler2D s_tex1;
uniform vec2 u_forceGridTextureDim;
uniform float u_forceGridCellsize;
uniform vec2 u_forceGridOffset;
uniform float u_forceFactor;
varying vec4 v_color;

vec4 noiseOf(float index) {
    vec2 dim = max(u_noiseTextureDim, vec2(1.0));
    float column = mod(index, dim.x);
    float row = mod(floor(index / dim.x), dim.y);
    return texture2DLod(s_tex0, (vec2(column, row) + 0.5) / dim, 0.0);
}

// Where the particle would be without the wind, and its age in [0, 1].
vec2 placeParticle(float index, vec4 n, out float age, out float visible) {
    float count = max(u_particlesInSystem, 1.0);
    float rate = max(u_emissionRate, 0.0001);
    float lifetime = mix(u_lifetimeRange.x, u_lifetimeRange.y, n.w);
    float elapsed = max(time - u_spawnTime, 0.0);
    float period = max(count / rate, lifetime);
    float birth = index / rate;
    float cycles = floor(max(elapsed - birth, 0.0) / period);
    float t = elapsed - birth - cycles * period;
    visible = (elapsed >= birth && t <= lifetime) ? 1.0 : 0.0;
    // A duration of -1 runs for ever; otherwise no particle is born after it.
    if (u_duration >= 0.0 && birth + cycles * period > u_duration)
        visible = 0.0;
    if (u_reverse)
        t = lifetime - t;
    age = clamp(t / max(lifetime, 0.0001), 0.0, 1.0);
    vec2 start = vec2(mix(u_spawnPosRange.x, u_spawnPosRange.y, n.x), mix(u_spawnPosRange.z, u_spawnPosRange.w, n.y));
    vec2 velocity = vec2(mix(u_velocityRange.x, u_velocityRange.y, n.z), mix(u_velocityRange.z, u_velocityRange.w, n.x));
    if (u_centrifugal)
        velocity = length(velocity) * normalize(start + vec2(0.0001, 0.0));
    vec2 acceleration = u_force / max(u_mass, 0.0001);
    return start + velocity * t + 0.5 * acceleration * t * t;
}

void main() {
    float index = float(gl_InstanceIDARB);
    vec4 n = noiseOf(index);
    float age, visible;
    vec2 centre = placeParticle(index, n, age, visible);
    // The static wind of the grid cell under the particle's start pushes it
    // on for its whole age.
    vec2 cell = (centre + u_forceGridOffset) / max(u_forceGridCellsize, 0.0001);
    vec2 wind = texture2DLod(s_tex1, (cell + 0.5) / max(u_forceGridTextureDim, vec2(1.0)), 0.0).xy;
    float lived = age * mix(u_lifetimeRange.x, u_lifetimeRange.y, n.w);
    centre += u_forceFactor * wind * lived;
    float angle = mix(u_angularRangeRad.x, u_angularRangeRad.y, n.z) +
                  mix(u_angularVelocityRangeRad.x, u_angularVelocityRangeRad.y, n.y) * age;
    float scale = mix(u_scaleRange.x, u_scaleRange.y, n.z);
    if (u_targetScaleRange != vec2(0.0))
        scale = mix(scale, mix(u_targetScaleRange.x, u_targetScaleRange.y, n.z), age);
    vec2 q = a_position.xy + vec2(mix(u_excentricityRange.x, u_excentricityRange.y, n.y), 0.0);
    float c = cos(angle), s = sin(angle);
    vec2 p = centre + scale * vec2(c * q.x + s * q.y, -s * q.x + c * q.y);
    v_color = u_blendcolor;
    if (u_colorVariation > 0.0)
        v_color.rgb *= u_colorVariation * (n.x + n.y + n.z) / 3.0;
    if (u_fadeOut)
        v_color.a *= 1.0 - age;
    v_color.a *= visible;
    // A particle that is not alive collapses to nothing.
    gl_Position = u_mvpMtx * vec4(p * visible, a_position.z, 1.0);
}
