/*
 * Backs IconSet's icons with a custom QIconEngine. Each path gets one SvgPicture, shared by every
 * copy and clone of its engine. The picture parses its SVG lazily on first use and keeps every
 * pixmap it makes, keyed by size and mode. IconSet::Picture keeps one QIcon per path, so repeated
 * lookups share the picture and its forms, and every picture counts its parse into the set's
 * shared counter.
 */
#include "ui/IconSet.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <map>
#include <tuple>

namespace kvx {

namespace {

// One picture and the forms drawn from it, shared by every copy of its icon.
class SvgPicture {
public:
    SvgPicture(QString path, std::shared_ptr<int> parses)
        : FPath(std::move(path)), FExists(QFile::exists(FPath)), FParses(std::move(parses)) {}

    bool Exists() const { return FExists; }
    const QString& Path() const { return FPath; }

    // The size of the picture drawn as large as fits into `size`, keeping its proportions.
    QSize FittedSize(const QSize& size) {
        QSize fitted = Renderer().defaultSize();
        // A picture with no default size (empty or not valid) takes the requested size as it is.
        if (fitted.isEmpty())
            return size;
        // A 32x16 picture asked for 24x24 becomes 24x12.
        fitted.scale(size, Qt::KeepAspectRatio);
        return fitted;
    }

    // The form for a size in device pixels and a mode; a null pixmap for a picture that does not
    // draw.
    QPixmap Form(const QSize& size, QIcon::Mode mode) {
        // Checked before the lookup so that a generated form cached under an earlier style or
        // palette is never returned.
        if (mode != QIcon::Normal)
            ForgetLookOfOtherGround();
        const Key key{size.width(), size.height(), mode};
        if (const auto found = FForms.find(key); found != FForms.end())
            return found->second;
        QPixmap form;
        if (mode == QIcon::Normal) {
            form = Draw(size);
        } else {
            // Generated forms are made from the cached normal form, so the SVG is rendered at most
            // once per size, and a null normal form gives a null generated one.
            const QPixmap normal = Form(size, QIcon::Normal);
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            form = normal.isNull()
                       ? normal
                       : QApplication::style()->generatedIconPixmap(mode, normal, &option);
        }
        // Null results are cached too, so a picture that fails to draw is not tried again for the
        // same size and mode.
        FForms.emplace(key, form);
        return form;
    }

private:
    using Key = std::tuple<int, int, int>;

    QSvgRenderer& Renderer() {
        if (!FRenderer) {
            FRenderer = std::make_unique<QSvgRenderer>();
            // A missing file leaves an empty renderer that is not valid, and no parse is counted.
            if (FExists) {
                FRenderer->load(FPath);
                ++*FParses;
            }
        }
        return *FRenderer;
    }

    QPixmap Draw(const QSize& size) {
        if (!Renderer().isValid())
            return {};
        const QSize fitted = FittedSize(size);
        if (fitted.isEmpty())
            return {};
        QPixmap form(fitted);
        form.fill(Qt::transparent);
        QPainter painter(&form);
        Renderer().render(&painter);
        return form;
    }

    // Generated forms depend on the style and its palette; a switch of either drops them.
    void ForgetLookOfOtherGround() {
        const QStyle* style = QApplication::style();
        const qint64 palette = QGuiApplication::palette().cacheKey();
        if (style == FLookStyle && palette == FLookPalette)
            return;
        FLookStyle = style;
        FLookPalette = palette;
        std::erase_if(FForms,
                      [](const auto& entry) { return std::get<2>(entry.first) != QIcon::Normal; });
    }

    QString FPath;
    bool FExists = false;
    std::shared_ptr<int> FParses;
    std::unique_ptr<QSvgRenderer> FRenderer;
    std::map<Key, QPixmap> FForms;
    const QStyle* FLookStyle = nullptr;
    qint64 FLookPalette = 0;
};

class PictureEngine final : public QIconEngine {
public:
    explicit PictureEngine(std::shared_ptr<SvgPicture> picture) : FPicture(std::move(picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Forms are asked for in device pixels and drawn back at logical size: a 16x16 rectangle
        // at ratio 2 asks for a 32x32 form.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap form = pixmap(rect.size() * ratio, mode, state);
        if (form.isNull())
            return;
        // Centred in the rectangle at its own size: a picture that is not square keeps its shape.
        const QSizeF shown = QSizeF(form.size()) / ratio;
        const QRectF target(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2, shown.width(),
                            shown.height());
        painter->drawPixmap(target, form, QRectF(form.rect()));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return FPicture->Exists() ? FPicture->FittedSize(size) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return FPicture->Exists() ? FPicture->Form(size, mode) : QPixmap();
    }

    QString key() const override { return QStringLiteral("kvx_picture"); }
    QIconEngine* clone() const override { return new PictureEngine(FPicture); }
    QString iconName() override { return FPicture->Path(); }
    bool isNull() override { return !FPicture->Exists(); }

private:
    std::shared_ptr<SvgPicture> FPicture;
};

}  // namespace

QIcon IconSet::Icon(const QString& name) {
    return Picture(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon IconSet::Picture(const QString& path) {
    // The path is the key, so Icon("x") and Picture(":/icons/x.svg") give the same icon and share
    // one parse.
    if (const auto found = FIcons.find(path); found != FIcons.end())
        return found->second;
    QIcon icon(new PictureEngine(std::make_shared<SvgPicture>(path, FParses)));
    FIcons.emplace(path, icon);
    return icon;
}

}  // namespace kvx
