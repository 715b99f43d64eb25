/*
 * Draws a rounded rectangle as one textured quad whose look is computed from uniforms. A setter
 * stores a value and schedules a repaint; updatePaintNode then copies the item's properties into
 * the material, the renderer uses compare to sort and batch materials, and the shader writes their
 * values into the uniform block. The material's sourceBlend flag also selects the blend state. A
 * new property that affects drawing has to pass through all of these steps, compare and the block
 * offsets included.
 */
#include "server/images/source_blend_rect.h"

#include <QSGGeometryNode>

#include <cstring>

namespace {

// Straight (not premultiplied) RGBA; the fragment stage premultiplies.
void writeColor(char *block, int offset, const QColor &color) {
  float rgba[4];
  color.getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  std::memcpy(block + offset, rgba, sizeof rgba);
}

void writeFloat(char *block, int offset, float value) { std::memcpy(block + offset, &value, sizeof value); }

// Compares instead of subtracting: the difference between 1.25 and 1.5 would truncate to 0 as an
// int, while this gives -1.
template <typename T> int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int orderColor(const QColor &a, const QColor &b) { return order(a.rgba(), b.rgba()); }

} // namespace

// The address of the static identifies the material: the renderer shares shaders among materials
// that return the same pointer. A separate object per instance would end both the sharing and the
// batching.
QSGMaterialType *SourceBlendMaterial::type() const {
  static QSGMaterialType type;
  return &type;
}

QSGMaterialShader *SourceBlendMaterial::createShader(QSGRendererInterface::RenderMode) const {
  return new SourceBlendShader;
}

// The cast relies on the renderer comparing only materials of one type. A field that the shader
// reads but that is missing here would let two different rects merge into one batch and be drawn
// with the values of one of them.
int SourceBlendMaterial::compare(const QSGMaterial *o) const {
  const auto *other = static_cast<const SourceBlendMaterial *>(o);
  if (sourceBlend != other->sourceBlend)
    return sourceBlend ? -1 : 1;
  if (mode != other->mode)
    return mode - other->mode;
  if (int c = orderColor(color, other->color))
    return c;
  if (int c = orderColor(backgroundColor, other->backgroundColor))
    return c;
  if (int c = order(radius, other->radius))
    return c;
  if (int c = order(borderWidth, other->borderWidth))
    return c;
  if (int c = orderColor(outerBorderColor, other->outerBorderColor))
    return c;
  if (int c = order(outerBorderWidth, other->outerBorderWidth))
    return c;
  // Height too: the size is a uniform, so two rects of one width but different heights must not
  // share a batch.
  if (!qFuzzyCompare(itemSize, other->itemSize)) {
    if (int c = order(itemSize.width(), other->itemSize.width()))
      return c;
    if (int c = order(itemSize.height(), other->itemSize.height()))
      return c;
  }
  if (int c = orderColor(secondaryColor, other->secondaryColor))
    return c;
  if (int c = orderColor(borderColor, other->borderColor))
    return c;
  return order(secondaryHeight, other->secondaryHeight);
}

SourceBlendShader::SourceBlendShader() {
  // Without this flag the renderer does not call updateGraphicsPipelineState, and source blending
  // would never be switched on.
  setFlag(UpdatesGraphicsPipelineState);
  setShaderFileName(VertexStage, QStringLiteral(":/shaders/sourceblend.vert.qsb"));
  setShaderFileName(FragmentStage, QStringLiteral(":/shaders/sourceblend.frag.qsb"));
}

bool SourceBlendShader::updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) {
  namespace U = SourceBlendUniforms;
  QByteArray *buffer = state.uniformData();
  Q_ASSERT(buffer->size() >= U::kBlockSize);
  char *block = buffer->data();
  // The matrix and opacity every time: a batch may reuse the shader for another node.
  std::memcpy(block + U::kMatrix, state.combinedMatrix().constData(), 64);
  writeFloat(block, U::kOpacity, state.opacity());

  const auto *m = static_cast<SourceBlendMaterial *>(newMaterial);
  writeColor(block, U::kColor, m->color);
  writeColor(block, U::kBackgroundColor, m->backgroundColor);
  writeColor(block, U::kSecondaryColor, m->secondaryColor);
  writeColor(block, U::kBorderColor, m->borderColor);
  writeFloat(block, U::kItemSize, float(m->itemSize.width()));
  writeFloat(block, U::kItemSize + 4, float(m->itemSize.height()));
  writeFloat(block, U::kRadius, m->radius);
  writeFloat(block, U::kBorderWidth, m->borderWidth);
  writeFloat(block, U::kSecondaryHeight, m->secondaryHeight);
  // Copied as a 32-bit integer, not through writeFloat: the value 2 has a different bit pattern as
  // a float.
  std::memcpy(block + U::kMode, &m->mode, sizeof m->mode);
  writeColor(block, U::kOuterBorderColor, m->outerBorderColor);
  writeFloat(block, U::kOuterBorderWidth, m->outerBorderWidth);
  return true;
}

// Source blending gives source * 1 + destination * 0: a pixel with alpha 0.3 leaves 0.3 in the
// target, where ordinary blending over an opaque surface would leave 1. Returning false keeps the
// renderer's own blend state for the other materials.
bool SourceBlendShader::updateGraphicsPipelineState(RenderState &, GraphicsPipelineState *ps,
                                                    QSGMaterial *newMaterial, QSGMaterial *) {
  if (!static_cast<SourceBlendMaterial *>(newMaterial)->sourceBlend)
    return false;
  ps->blendEnable = true;
  ps->srcColor = GraphicsPipelineState::One;
  ps->dstColor = GraphicsPipelineState::Zero;
  ps->srcAlpha = GraphicsPipelineState::One;
  ps->dstAlpha = GraphicsPipelineState::Zero;
  return true;
}

SourceBlendRect::SourceBlendRect(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// An equal value returns early and causes neither a signal nor a repaint. Otherwise the member is
// stored before the signal, so handlers read the new value; update() only schedules
// updatePaintNode, so several changes can share one repaint.
#define ORVANTA_SOURCE_BLEND_SETTER(Setter, Type, member, signal)                                                      \
  void SourceBlendRect::Setter(Type value) {                                                                           \
    if (member == value)                                                                                               \
      return;                                                                                                          \
    member = value;                                                                                                    \
    emit signal();                                                                                                     \
    update();                                                                                                          \
  }

ORVANTA_SOURCE_BLEND_SETTER(setColor, const QColor &, m_color, colorChanged)
ORVANTA_SOURCE_BLEND_SETTER(setRadius, double, m_radius, radiusChanged)
ORVANTA_SOURCE_BLEND_SETTER(setBorderColor, const QColor &, m_borderColor, borderColorChanged)
ORVANTA_SOURCE_BLEND_SETTER(setBorderWidth, int, m_borderWidth, borderWidthChanged)
ORVANTA_SOURCE_BLEND_SETTER(setOuterBorderColor, const QColor &, m_outerBorderColor, outerBorderColorChanged)
ORVANTA_SOURCE_BLEND_SETTER(setOuterBorderWidth, int, m_outerBorderWidth, outerBorderWidthChanged)
ORVANTA_SOURCE_BLEND_SETTER(setBackgroundColor, const QColor &, m_backgroundColor, backgroundColorChanged)
ORVANTA_SOURCE_BLEND_SETTER(setSecondaryColor, const QColor &, m_secondaryColor, secondaryColorChanged)
ORVANTA_SOURCE_BLEND_SETTER(setSecondaryHeight, double, m_secondaryHeight, secondaryHeightChanged)
ORVANTA_SOURCE_BLEND_SETTER(setOverlay, bool, m_overlay, overlayChanged)
ORVANTA_SOURCE_BLEND_SETTER(setCornerMask, bool, m_cornerMask, cornerMaskChanged)

#undef ORVANTA_SOURCE_BLEND_SETTER

QSGNode *SourceBlendRect::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
  if (width() <= 0 || height() <= 0) {
    // An empty item has no node. The old one must be deleted here before null is returned;
    // deleting a null oldNode does nothing.
    delete oldNode;
    return nullptr;
  }
  auto *node = static_cast<QSGGeometryNode *>(oldNode);
  if (!node) {
    node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    node->setGeometry(geometry);
    // With the two ownership flags the node frees its geometry and material, which the delete
    // above depends on.
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new SourceBlendMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
  }
  // Texture coordinates run from 0 to 1 whatever the size: in a 100 by 40 item the centre (50, 20)
  // gets (0.5, 0.5).
  QSGGeometry::updateTexturedRectGeometry(node->geometry(), boundingRect(), QRectF(0, 0, 1, 1));
  node->markDirty(QSGNode::DirtyGeometry);

  auto *material = static_cast<SourceBlendMaterial *>(node->material());
  material->color = m_color;
  material->backgroundColor = m_backgroundColor;
  material->secondaryColor = m_secondaryColor;
  material->borderColor = m_borderColor;
  material->outerBorderColor = m_outerBorderColor;
  material->itemSize = size();
  material->radius = float(m_radius);
  material->borderWidth = float(m_borderWidth);
  material->outerBorderWidth = float(m_outerBorderWidth);
  material->secondaryHeight = float(m_secondaryHeight);
  // CornerMask wins when both switches are set.
  material->mode = m_cornerMask ? SourceBlendMaterial::CornerMask
                                : (m_overlay ? SourceBlendMaterial::Overlay : SourceBlendMaterial::Fill);
  // An overlay keeps normal blending even with a visible background colour, since source blending
  // would replace what it lies over.
  material->sourceBlend = material->mode != SourceBlendMaterial::Overlay && m_backgroundColor.alpha() > 0;
  material->setFlag(QSGMaterial::Blending);
  node->markDirty(QSGNode::DirtyMaterial);
  return node;
}
