// The engine puts the version line and its defines before this text.
uniform vec4 u_blendcolor;
varying vec4 v_color;

void main() {
    gl_FragColor = v_color * u_blendcolor;
}
