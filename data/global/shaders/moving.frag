// The engine puts the version line and its defines before this text.
// Drawn blended: the texture's alpha lets what lies behind show through.
uniform sampler2D u_texture;
uniform vec4 u_blendcolor;
varying vec2 v_texcoord;

void main() {
    gl_FragColor = texture2D(u_texture, v_texcoord) * u_blendcolor;
}
