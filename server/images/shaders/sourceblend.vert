// Vertex stage of the rounded rectangle: the quad's texture coordinate becomes the position
// inside the item (0..1), from which the fragment stage measures the shape.
#version 440

layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;

layout(location = 0) out vec2 v_uv;

// Shared with the fragment stage and with the C++ side (source_blend_rect.h); keep all three in step.
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 u_color;
    vec4 u_backgroundColor;
    vec4 u_secondaryColor;
    vec4 u_borderColor;
    vec2 u_itemSize;
    float u_radius;
    float u_borderWidth;
    float u_secondaryHeight;
    int u_mode;
    vec4 u_outerBorderColor;
    float u_outerBorderWidth;
};

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    v_uv = qt_MultiTexCoord0;
    gl_Position = qt_Matrix * qt_Vertex;
}
