// The engine puts the version line and its defines before this text.
uniform sampler2D u_texture;
uniform vec4 u_blendcolor;
varying vec2 v_texcoord;
varying vec4 v_color;

void main() {
    gl_FragColor = texture2D(u_texture, v_texcoord) * v_color * u_blendcolor;
}
