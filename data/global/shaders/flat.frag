// The engine puts the version line and its defines before this text.
uniform vec4 u_blendcolor;

void main() {
    gl_FragColor = u_blendcolor;
}
