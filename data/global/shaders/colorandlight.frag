// The engine puts the version line and its defines before this text.
// The colour grade of a camera's picture, in this order: the colour of the
// light's temperature, the level's exposure, offset and gamma, saturation
// and lightness while applyHSL is on, film grain, the filmic tone curve
// weighed in by "tonemap", and last the player's own brightness settings,
// so the player can always correct whatever a level chose.
// With shiftColor (1, 1, 1), exposure 1, offset 0, gamma 1, applyHSL 0,
// noiseFactor 0, tonemap 0 and the player's 1, 0, 1 the picture is
// unchanged.
uniform sampler2D u_texture;
uniform vec4 u_blendcolor;
uniform float time;

uniform vec3 shiftColor;
uniform float exposure;
uniform float offset;
uniform float gamma;
uniform float applyHSL;
uniform float saturation;
uniform float ligthness;
uniform float noiseFactor;
uniform float noiseStrength;
uniform float tonemap;
uniform float filmicTMShoulderStrength;
uniform float filmicTMLinearStrength;
uniform float filmicTMLinearAngle;
uniform float filmicTMToeStrength;
uniform float filmicTMToeNumerator;
uniform float filmicTMToeDenominator;
uniform float filmicTMLinearWhitePoint;
uniform float userExposure;
uniform float userOffset;
uniform float userGamma;

varying vec2 v_texcoord;

// Exposure, offset and gamma; a gamma of 0 or below (the editor allows 0)
// would divide by zero, so it is held just above it.
vec3 expose(vec3 c, float factor, float shift, float g) {
    c = max(c * factor + shift, 0.0);
    return pow(c, vec3(1.0 / max(g, 0.001)));
}

// The filmic curve: A shoulder strength, B linear strength, C linear angle,
// D toe strength, E toe numerator, F toe denominator. Denominators that
// settings bring to zero are kept off it.
vec3 filmic(vec3 x) {
    float A = filmicTMShoulderStrength;
    float B = filmicTMLinearStrength;
    float C = filmicTMLinearAngle;
    float D = filmicTMToeStrength;
    float E = filmicTMToeNumerator;
    float F = filmicTMToeDenominator;
    vec3 denominator = x * (A * x + B) + D * F;
    denominator = sign(denominator + 1e-30) * max(abs(denominator), vec3(1e-5));
    return (x * (A * x + C * B) + D * E) / denominator - E / (abs(F) < 1e-5 ? 1e-5 : F);
}

// Grain that changes every frame: a hash of the pixel and the time.
float grain(vec2 pixel) {
    float seed = dot(pixel + fract(time * 7.13) * 61.7, vec2(12.9898, 78.233));
    return fract(sin(seed) * 43758.5453) - 0.5;
}

void main() {
    vec4 source = texture2D(u_texture, v_texcoord);
    vec3 c = source.rgb * shiftColor;
    c = expose(c, exposure, offset, gamma);

    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    vec3 adjusted = max(mix(vec3(luma), c, saturation) * ligthness, 0.0);
    c = mix(c, adjusted, clamp(applyHSL, 0.0, 1.0));

    c = max(c + grain(gl_FragCoord.xy) * noiseStrength * noiseFactor, 0.0);

    // Skipped when off: with the curve's settings at zero it need not even
    // be finite, and a weight of 0 would not hide that.
    if (tonemap > 0.0) {
        vec3 white = filmic(vec3(filmicTMLinearWhitePoint));
        white = sign(white + 1e-30) * max(abs(white), vec3(1e-5));
        vec3 mapped = filmic(c) / white;
        c = mix(c, mapped, clamp(tonemap, 0.0, 1.0));
    }

    c = expose(c, userExposure, userOffset, userGamma);
    gl_FragColor = vec4(c, source.a) * u_blendcolor;
}
