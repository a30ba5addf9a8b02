// The fluid solver; u_callFunction picks the step:
//   0  copy u_initialValue_tex in (the logo)
//   10 add the splat: u_val inside the circle u_posAndRadius (centre in
//      texture space, radius in texels of u_texSize) to u_base_tex
//   50 vorticity (the curl) of u_field_tex
//   60 vorticity confinement: push u_field_tex along the curl's gradient
//   20 advect the velocity u_field_tex by itself
//   30 advect the quantity u_smokeDensity_tex by the velocity u_field_tex
// Obstacles (u_obstacle_tex above 0.5) stop the flow.
uniform sampler2D u_field_tex;
uniform sampler2D u_smokeDensity_tex;
uniform sampler2D u_obstacle_tex;
uniform sampler2D u_phi_n_hat_tex;
uniform sampler2D u_phi_n1_hat_tex;
uniform sampler2D u_vorticity_tex;
uniform sampler2D u_initialValue_tex;
uniform sampler2D u_base_tex;
uniform int u_callFunction;
uniform float u_velocityToQuantityTcScale;
uniform float u_vortConfinementScale;
uniform float u_dt;
uniform vec3 u_posAndRadius;
uniform float u_oldValScale;
uniform vec4 u_val;
uniform int u_forceMode;
uniform vec2 u_texSize;
uniform vec2 u_fieldTexStep;
uniform vec2 u_smokeTexStep;
varying vec2 v_uv;

float curlAt(vec2 uv) {
    vec2 s = u_fieldTexStep;
    float dvy = texture2D(u_field_tex, uv + vec2(s.x, 0.0)).y - texture2D(u_field_tex, uv - vec2(s.x, 0.0)).y;
    float dvx = texture2D(u_field_tex, uv + vec2(0.0, s.y)).x - texture2D(u_field_tex, uv - vec2(0.0, s.y)).x;
    return 0.5 * (dvy - dvx);
}

void main() {
    float blocked = texture2D(u_obstacle_tex, v_uv).r > 0.5 ? 1.0 : 0.0;
    if (u_callFunction == 0) {
        gl_FragColor = vec4(dot(texture2D(u_initialValue_tex, v_uv).rgb, vec3(0.333)));
    } else if (u_callFunction == 10) {
        vec4 old = texture2D(u_base_tex, v_uv) * u_oldValScale;
        vec2 d = (v_uv - u_posAndRadius.xy) * u_texSize;
        float inside = exp(-dot(d, d) / max(u_posAndRadius.z * u_posAndRadius.z, 0.0001));
        vec4 added = u_forceMode == 1 ? vec4(u_val.xy, 0.0, 0.0) : vec4(u_val.x);
        gl_FragColor = old + added * inside;
    } else if (u_callFunction == 50) {
        gl_FragColor = vec4(curlAt(v_uv));
    } else if (u_callFunction == 60) {
        vec2 s = u_fieldTexStep;
        float l = abs(texture2D(u_vorticity_tex, v_uv - vec2(s.x, 0.0)).r);
        float r = abs(texture2D(u_vorticity_tex, v_uv + vec2(s.x, 0.0)).r);
        float b = abs(texture2D(u_vorticity_tex, v_uv - vec2(0.0, s.y)).r);
        float t = abs(texture2D(u_vorticity_tex, v_uv + vec2(0.0, s.y)).r);
        vec2 grad = vec2(r - l, t - b);
        float len = length(grad);
        vec2 n = len > 0.00001 ? grad / len : vec2(0.0);
        float w = texture2D(u_vorticity_tex, v_uv).r;
        vec2 v = texture2D(u_field_tex, v_uv).xy + u_vortConfinementScale * u_dt * vec2(n.y, -n.x) * w;
        gl_FragColor = vec4(v * (1.0 - blocked), 0.0, 1.0);
    } else if (u_callFunction == 20) {
        vec2 v = texture2D(u_field_tex, v_uv).xy;
        vec2 from = v_uv - u_dt * v * u_fieldTexStep;
        gl_FragColor = vec4(texture2D(u_field_tex, from).xy * 0.999 * (1.0 - blocked), 0.0, 1.0);
    } else if (u_callFunction == 30) {
        vec2 v = texture2D(u_field_tex, v_uv).xy;
        vec2 from = v_uv - u_dt * v * u_smokeTexStep * u_velocityToQuantityTcScale;
        gl_FragColor = vec4(texture2D(u_smokeDensity_tex, from).r * 0.998 * (1.0 - blocked));
    } else {
        gl_FragColor = vec4(0.0);
    }
}
