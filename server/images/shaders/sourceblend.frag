// Fragment stage of the rounded rectangle: fill with an optional bottom band and inner border
// (mode 0), the area outside the shape (mode 1), or only the two border rings (mode 2). Colours
// arrive straight and are premultiplied here. With a background colour the output already holds
// the background outside the shape, because the item then writes with source blending.
#version 440

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 fragColor;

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

float roundedRectSDF(vec2 p, vec2 halfSize, float r)
{
    vec2 d = (abs(p) - halfSize) + r;
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - r;
}

// Anti-aliased over one item unit.
float coverage(float distance)
{
    return 1.0 - smoothstep(-0.5, 0.5, distance);
}

vec4 premul(vec4 c)
{
    return vec4(c.rgb * c.a, c.a);
}

void main()
{
    vec2 pixelPos = v_uv * u_itemSize;
    vec2 center = u_itemSize * 0.5;
    vec2 p = pixelPos - center;
    float shape = coverage(roundedRectSDF(p, center, u_radius));

    if (u_mode == 1) {
        if (1.0 - shape < 0.004)
            discard;
        fragColor = premul(u_backgroundColor) * qt_Opacity;
        return;
    }

    if (u_mode == 2) {
        float ow = u_outerBorderColor.a > 0.0 ? u_outerBorderWidth : 0.0;
        float bw = u_borderColor.a > 0.0 ? u_borderWidth : 0.0;
        if (ow <= 0.0 && bw <= 0.0) {
            fragColor = vec4(0.0);
            return;
        }
        float afterOuter = coverage(roundedRectSDF(p, center - ow, max(u_radius - ow, 0.0)));
        float inner = coverage(roundedRectSDF(p, center - ow - bw, max(u_radius - ow - bw, 0.0)));
        fragColor = (premul(u_outerBorderColor) * (shape - afterOuter)
                     + premul(u_borderColor) * (afterOuter - inner)) * qt_Opacity;
        return;
    }

    vec4 shapeColor = u_color;
    if (u_secondaryHeight > 0.0 && u_secondaryColor.a > 0.0 && pixelPos.y >= u_itemSize.y - u_secondaryHeight)
        shapeColor = u_secondaryColor;
    if (u_borderWidth > 0.0 && u_borderColor.a > 0.0) {
        float inside = coverage(roundedRectSDF(p, center - u_borderWidth, max(u_radius - u_borderWidth, 0.0)));
        float border = clamp(shape - inside, 0.0, 1.0);
        shapeColor = mix(shapeColor, u_borderColor, border);
    }

    if (u_backgroundColor.a > 0.0) {
        vec4 result = mix(u_backgroundColor, shapeColor, shape);
        fragColor = premul(result) * qt_Opacity;
    } else {
        fragColor = premul(shapeColor) * shape * qt_Opacity;
    }
}
