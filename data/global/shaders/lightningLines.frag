// The bolt's colour, as the vertex stage made it.
varying vec4 v_color;

void main() {
    if (v_color.a <= 0.0)
        discard;
    gl_FragColor = v_color;
}
