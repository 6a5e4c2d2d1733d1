// The orientation page's picture: the unit's drawing of a mounting position on a framed ground,
// the car, and the box with the position's number. The last few drawings used are kept with
// their inverted forms (the least recently used is dropped, and decoded again when asked for
// again), and a picture asked for again as it was last made is not drawn again.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <list>
#include <optional>

namespace kvx {

class OrientationPictures {
public:
    // How the picture looks besides its position.
    struct TLook {
        QSize size;
        bool inverted = false;  // the unit's drawing inverted, under the dark style
        QFont numberFont;
        QColor numberText;
        QColor numberGround;

        friend bool operator==(const TLook&, const TLook&) = default;
    };

    // Throws std::runtime_error when the drawing of `position` is not among the resources, as
    // Make would; it reads nothing.
    static void CheckPresent(int position);
    // True when the last picture made was of `position` with `look`.
    bool IsLast(int position, const TLook& look) const;
    // Makes the picture of `position` (0..23) with `look`; throws std::runtime_error when a
    // picture among the resources does not load.
    QImage Make(int position, const TLook& look);

private:
    // The white ground with its frame and the unit's drawing, inverted or not.
    struct TLayer {
        int position = 0;
        bool inverted = false;
        QImage image;
    };
    const QImage& Layer(int position, QSize size, bool inverted);
    const QImage& Car();

    // Most recently used first; a handful covers a user going back and forth between positions
    // and styles without keeping every drawing of every position.
    std::list<TLayer> FLayers;
    QImage FCar;
    struct TMade {
        int position = 0;
        TLook look;
    };
    std::optional<TMade> FLast;
};

}  // namespace kvx
