#pragma once

#include <QIcon>
#include <QString>
#include <map>
#include <memory>

namespace kvx {

// The compiled-in SVG pictures the window shows as icons. Each picture is parsed once, when it is
// first drawn, so that building the window parses none and a picture on a page not yet shown
// costs nothing; every form drawn from it (a size, the greyed form of a disabled control) is kept
// with the picture for as long as an icon of it lives.
//
// Qt's own SVG icons parse a picture to make each icon, and again for each form that is not in
// Qt's pixmap cache, which drops forms not used for a while: the interface lock, which greys and
// restores the same buttons at every device operation, then drew them from the SVG again, and
// every QIcon made in a paint handler parsed its picture twice.
//
// A greyed (or otherwise generated) form follows the application's style and palette, as Qt's
// does: after a style switch the next draw makes it again, on the new ground. UI thread only.
class IconSet {
public:
    // The picture ":/icons/<name>.svg"; every call with the same name gives the same icon. An
    // icon of a picture that does not exist is null.
    QIcon Icon(const QString& name);
    // Any compiled-in SVG picture, by its resource path.
    QIcon Picture(const QString& path);
    // How many times pictures of this set were parsed (each parse reads and builds one SVG).
    int Parses() const { return *FParses; }
    // How many different pictures the set has handed out.
    int Pictures() const { return static_cast<int>(FIcons.size()); }

private:
    std::map<QString, QIcon> FIcons;
    // Shared with the icons, which may outlive the set.
    std::shared_ptr<int> FParses = std::make_shared<int>(0);
};

}  // namespace kvx
