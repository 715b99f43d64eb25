// SourceBlendRect: the rounded rectangle that lists, grids, popups and cards draw their
// backgrounds, selections and outlines with. One quad, one material; the shape, the inner and
// outer borders and the bottom band are all worked out per pixel in the shader
// (shaders/sourceblend.frag). With a background colour that is not transparent the item paints
// that colour outside the rounded shape and writes with source blending (One, Zero), so its pixels
// replace what lies beneath, alpha included: anti-aliased corners stay exact on translucent windows.
//
// Properties are set on the GUI thread; updatePaintNode runs on the render thread while the GUI
// thread is blocked.
#pragma once

#include <QColor>
#include <QQuickItem>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSizeF>

// Byte offsets of the uniform block (std140). The shaders declare the same block; a test reads
// the offsets back from the generated shader packs.
namespace SourceBlendUniforms {
inline constexpr int kMatrix = 0;
inline constexpr int kOpacity = 64;
inline constexpr int kColor = 80;
inline constexpr int kBackgroundColor = 96;
inline constexpr int kSecondaryColor = 112;
inline constexpr int kBorderColor = 128;
inline constexpr int kItemSize = 144;
inline constexpr int kRadius = 152;
inline constexpr int kBorderWidth = 156;
inline constexpr int kSecondaryHeight = 160;
inline constexpr int kMode = 164;
inline constexpr int kOuterBorderColor = 176;
inline constexpr int kOuterBorderWidth = 192;
inline constexpr int kBlockSize = 196;
} // namespace SourceBlendUniforms

class SourceBlendMaterial : public QSGMaterial {
public:
  enum Mode : qint32 { Fill = 0, CornerMask = 1, Overlay = 2 };

  QColor color = Qt::transparent;
  QColor backgroundColor = Qt::transparent;
  QColor secondaryColor = Qt::transparent;
  QColor borderColor = Qt::transparent;
  QColor outerBorderColor = Qt::transparent;
  QSizeF itemSize;
  float radius = 0;
  float borderWidth = 0;
  float outerBorderWidth = 0;
  float secondaryHeight = 0;
  qint32 mode = Fill;
  bool sourceBlend = false;

  QSGMaterialType *type() const override;
  QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
  // Orders for the renderer's sorting and batching: source-blended first, then by mode, then by
  // the values that most often differ. 0 only for materials that draw the same.
  int compare(const QSGMaterial *other) const override;
};

class SourceBlendShader : public QSGMaterialShader {
public:
  SourceBlendShader();

  bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override;
  bool updateGraphicsPipelineState(RenderState &state, GraphicsPipelineState *ps, QSGMaterial *newMaterial,
                                   QSGMaterial *oldMaterial) override;
};

class SourceBlendRect : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
  Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
  Q_PROPERTY(QColor outerBorderColor READ outerBorderColor WRITE setOuterBorderColor NOTIFY outerBorderColorChanged)
  Q_PROPERTY(int outerBorderWidth READ outerBorderWidth WRITE setOuterBorderWidth NOTIFY outerBorderWidthChanged)
  Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
  Q_PROPERTY(QColor secondaryColor READ secondaryColor WRITE setSecondaryColor NOTIFY secondaryColorChanged)
  Q_PROPERTY(double secondaryHeight READ secondaryHeight WRITE setSecondaryHeight NOTIFY secondaryHeightChanged)
  Q_PROPERTY(bool overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
  Q_PROPERTY(bool cornerMask READ cornerMask WRITE setCornerMask NOTIFY cornerMaskChanged)

public:
  explicit SourceBlendRect(QQuickItem *parent = nullptr);

  QColor color() const { return m_color; }
  void setColor(const QColor &color);
  double radius() const { return m_radius; }
  void setRadius(double radius);
  QColor borderColor() const { return m_borderColor; }
  void setBorderColor(const QColor &color);
  int borderWidth() const { return m_borderWidth; }
  void setBorderWidth(int width);
  QColor outerBorderColor() const { return m_outerBorderColor; }
  void setOuterBorderColor(const QColor &color);
  int outerBorderWidth() const { return m_outerBorderWidth; }
  void setOuterBorderWidth(int width);
  QColor backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(const QColor &color);
  QColor secondaryColor() const { return m_secondaryColor; }
  void setSecondaryColor(const QColor &color);
  double secondaryHeight() const { return m_secondaryHeight; }
  void setSecondaryHeight(double height);
  bool overlay() const { return m_overlay; }
  void setOverlay(bool overlay);
  bool cornerMask() const { return m_cornerMask; }
  void setCornerMask(bool cornerMask);

signals:
  void colorChanged();
  void radiusChanged();
  void borderColorChanged();
  void borderWidthChanged();
  void outerBorderColorChanged();
  void outerBorderWidthChanged();
  void backgroundColorChanged();
  void secondaryColorChanged();
  void secondaryHeightChanged();
  void overlayChanged();
  void cornerMaskChanged();

protected:
  QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
  QColor m_color = Qt::transparent;
  double m_radius = 0;
  QColor m_borderColor = Qt::transparent;
  int m_borderWidth = 0;
  QColor m_outerBorderColor = Qt::transparent;
  int m_outerBorderWidth = 0;
  QColor m_backgroundColor = Qt::transparent;
  QColor m_secondaryColor = Qt::transparent;
  double m_secondaryHeight = 0;
  bool m_overlay = false;
  bool m_cornerMask = false;
};
