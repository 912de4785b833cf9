// Turns the renderings of the program icon into the PNG files of the desktop's
// icon theme and draws them together in one picture to be looked at: every
// size at its own size on a light and on a dark background, then each one
// enlarged to the largest size without smoothing, so that its pixels show.
//
//   qln_theme_icons <theme-folder> <icon-name> <picture.png> <id>-<size>.xpm...
//
// writes <theme-folder>/<size>x<size>/apps/<icon-name>.png for every rendering.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "qln_theme_icons: %s\n", qPrintable(message));
    return 1;
}

QImage Picture(const std::vector<QImage>& icons) {
    constexpr int kGap = 12;
    int width = kGap;
    int largest = 0;
    for (const QImage& icon : icons) {
        width += icon.width() + kGap;
        largest = std::max(largest, icon.width());
    }
    const int enlargedWidth = kGap + static_cast<int>(icons.size()) * (largest + kGap);
    width = std::max(width, enlargedWidth);
    const int row = largest + 2 * kGap;
    QImage picture(width, 3 * row, QImage::Format_RGB32);
    const QColor light(236, 233, 216), dark(48, 48, 56);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width, row, light);
    painter.fillRect(0, row, width, row, dark);
    painter.fillRect(0, 2 * row, width, row, light);
    int x = kGap;
    for (const QImage& icon : icons) {
        // at its own size, standing on a common base line
        const int y = kGap + largest - icon.height();
        painter.drawImage(x, y, icon);
        painter.drawImage(x, row + y, icon);
        x += icon.width() + kGap;
    }
    x = kGap;
    for (const QImage& icon : icons) {
        painter.drawImage(
            QRect(x, 2 * row + kGap, largest, largest),
            icon.scaled(largest, largest, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        x += largest + kGap;
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return Fail(QStringLiteral(
            "usage: qln_theme_icons <theme-folder> <icon-name> <picture.png> <id>-<size>.xpm..."));
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString iconName = QString::fromLocal8Bit(argv[2]);
    const QString picturePath = QString::fromLocal8Bit(argv[3]);
    static const QRegularExpression sizedName(QStringLiteral("-(\\d+)\\.xpm$"));

    std::vector<QImage> icons;
    for (int i = 4; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QRegularExpressionMatch match = sizedName.match(source);
        if (!match.hasMatch())
            return Fail(QStringLiteral("%1: the name does not end in -<size>.xpm").arg(source));
        const int size = match.captured(1).toInt();
        const QImage icon = QImage(source).convertToFormat(QImage::Format_ARGB32);
        if (icon.isNull())
            return Fail(QStringLiteral("%1: not a readable image").arg(source));
        if (icon.width() != size || icon.height() != size)
            return Fail(QStringLiteral("%1: the picture is %2 x %3, its name says %4")
                            .arg(source)
                            .arg(icon.width())
                            .arg(icon.height())
                            .arg(size));
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString target = theme.filePath(folder + QLatin1Char('/') + iconName + ".png");
        if (!theme.mkpath(folder) || !icon.save(target, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(target));
        icons.push_back(icon);
    }
    std::sort(icons.begin(), icons.end(),
              [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
    if (!Picture(icons).save(picturePath, "PNG"))
        return Fail(QStringLiteral("cannot write %1").arg(picturePath));
    return 0;
}
