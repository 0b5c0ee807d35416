// Draws every bitmap of the user interface (brand images, catalogue artwork, banners) with
// QPainter, so that the pictures are the team's own and can be made again:
//   tovrin-artwork <qml folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

#include <functional>

namespace {

// These are built before main, which works because QColor needs no application object.
const QColor deep("#0d0817");
const QColor night("#170920");
const QColor violet("#8b5cf6");
const QColor bright("#b44cff");
const QColor lilac("#c4a5ff");
const QColor ink("#f7f3fa");

using Painter = std::function<void(QPainter &, const QSize &)>;

// Paints one picture and writes it, returning false when the file can't be written. The format
// follows the file's suffix, since no format name is passed. Opaque pictures start out filled with
// `deep`, transparent ones empty.
bool save(const QString &file, const QSize &size, const Painter &draw, bool transparent)
{
    QImage image(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : deep);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // The result of mkpath is not looked at: if the folder can't be made, the save below fails and
    // reports it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // JPEG gets quality 88; -1 leaves other formats at their default.
    return image.save(file, nullptr, file.endsWith(QLatin1String(".jpg")) ? 88 : -1);
}

// Covers the whole picture, so it has to come before anything else a drawing paints.
void verticalSky(QPainter &p, const QSize &s, const QColor &top, const QColor &bottom)
{
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(QRect(QPoint(0, 0), s), sky);
}

void glow(QPainter &p, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    // The rim keeps the same colour with zero alpha, so the light fades out without shifting in
    // hue. The colour is taken by value because it is changed here.
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Scatters dots over the upper 70 % of the picture, with alpha 60 to 219 and radius 0.4 to just
// under 1.6. The pen is left off and the brush set to the last star's colour, so callers set their
// own before drawing on.
void stars(QPainter &p, const QSize &s, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        QColor c = ink;
        c.setAlpha(60 + random.bounded(160));
        p.setBrush(c);
        const qreal r = 0.4 + random.bounded(1.2);
        p.drawEllipse(QPointF(random.bounded(s.width()), random.bounded(s.height() * 0.7)), r, r);
    }
}

// Fills a jagged silhouette from its crest down to the bottom edge. `base` and `height` are
// fractions of the picture's height, with base measured from the top: 0.85 and 0.25 on 180 px put
// each crest point between y 153 and y 108. Everything below the crest is covered, so far ridges
// are drawn before near ones.
void ridges(QPainter &p, const QSize &s, qreal base, qreal height, const QColor &colour,
            quint32 seed)
{
    // A generator of its own with a fixed seed gives the same crest on each run.
    QRandomGenerator random(seed);
    QPainterPath path(QPointF(0, s.height()));
    const int steps = 9;
    for (int i = 0; i <= steps; ++i) {
        const qreal x = s.width() * i / qreal(steps);
        path.lineTo(x, s.height() * base - random.bounded(height * s.height()));
    }
    path.lineTo(s.width(), s.height());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// Suggests a floor running to the horizon, given as a fraction of the height. The 25 long lines
// start 6 px apart at the horizon and end a seventh of the width apart at the bottom. At 600 px
// wide the outermost goes from x 372 to about x 1029, so it leaves through the side.
void horizonGrid(QPainter &p, const QSize &s, qreal horizon, const QColor &colour)
{
    const qreal y0 = s.height() * horizon;
    p.setPen(QPen(colour, 1.2));
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(s.width() / 2.0 + i * 6, y0),
                   QPointF(s.width() / 2.0 + i * s.width() / 7.0, s.height()));
    // Growing the distance by a factor rather than a step crowds the cross lines near the horizon:
    // 0.04, 0.062, 0.096 and so on to about 0.86, eight lines in all. Starting at 0 would loop
    // forever.
    for (qreal t = 0.04; t < 1; t *= 1.55)
        p.drawLine(QPointF(0, y0 + (s.height() - y0) * t),
                   QPointF(s.width(), y0 + (s.height() - y0) * t));
}

// The mark: a rounded hexagon ring around a "T" whose stem runs into a route arrow.
void mark(QPainter &p, QRectF box)
{
    // The radius comes from the width alone, so callers pass a square box; a flatter one would let
    // the mark spill out above and below.
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    QPainterPath hexagon;
    for (int i = 0; i < 6; ++i) {
        // Taking off 90 degrees puts the first corner at the top, as y grows downwards; the other
        // corners follow every 60 degrees.
        const qreal a = qDegreesToRadians(60.0 * i - 90);
        // Corners at 0.92 of the radius leave room for the outline, whose outer half adds 0.035.
        const QPointF corner(c.x() + r * 0.92 * qCos(a), c.y() + r * 0.92 * qSin(a));
        i == 0 ? hexagon.moveTo(corner) : hexagon.lineTo(corner);
    }
    hexagon.closeSubpath();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor("#c48cff"));
    fill.setColorAt(0.55, bright);
    fill.setColorAt(1, QColor("#5b2a9e"));
    p.setPen(QPen(QColor("#f0dcff"), r * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(hexagon);

    p.setPen(QPen(QColor("#fff8ff"), r * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The crossbar and the stem start at the same height, so their round-capped strokes merge into
    // one letter.
    p.drawLine(QPointF(c.x() - r * 0.45, c.y() - r * 0.36),
               QPointF(c.x() + r * 0.45, c.y() - r * 0.36));
    p.drawLine(QPointF(c.x(), c.y() - r * 0.36), QPointF(c.x(), c.y() + r * 0.42));
    // Two short dark dashes, one on each side of the stem.
    p.setPen(QPen(QColor("#2a0f45"), r * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - r * 0.3, c.y() + r * 0.1),
               QPointF(c.x() - r * 0.12, c.y() + r * 0.1));
    p.drawLine(QPointF(c.x() + r * 0.12, c.y() + r * 0.1),
               QPointF(c.x() + r * 0.3, c.y() + r * 0.1));
}

void drawMark(QPainter &p, const QSize &s)
{
    // The margin grows with the picture: 1 px at a width of 64.
    const qreal margin = s.width() / 64.0;
    mark(p, QRectF(QPointF(0, 0), s).adjusted(margin, margin, -margin, -margin));
}

void drawTitleBrand(QPainter &p, const QSize &s)
{
    const qreal h = s.height();
    // The mark takes a square as wide as the picture is high, less 3 px on each side: 72 px in a
    // picture 78 px high. The text starts to its right, at 1.22 times the height.
    mark(p, QRectF(0, 0, h, h).adjusted(3, 3, -3, -3));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // A size in pixels keeps the lettering independent of the screen's resolution: 78 px of height
    // gives 41.
    font.setPixelSize(qRound(h * 0.52));
    font.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.06);
    p.setFont(font);
    QLinearGradient text(h * 1.2, 0, s.width(), 0);
    text.setColorAt(0, QColor("#fff4ff"));
    text.setColorAt(1, lilac);
    // Text is painted with the pen, so the gradient has to be wrapped in a pen's brush.
    p.setPen(QPen(QBrush(text), 1));
    p.drawText(QRectF(h * 1.22, 0, s.width() - h * 1.22, h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("TOVRIN"));
}

void drawLoginBrand(QPainter &p, const QSize &s)
{
    glow(p, QPointF(s.width() / 2.0, s.height() / 2.0), s.width() * 0.5, QColor(180, 76, 255, 90));
    // The uneven insets turn the 180 by 178 picture into the square that mark() relies on: 180 -
    // 36 and 178 - 34 are both 144. Change them together with the size given in main.
    mark(p, QRectF(QPointF(0, 0), s).adjusted(18, 17, -18, -17));
}

// Draws a rounded tile in the given colour with a light symbol on it: a speech bubble with two
// eyes when `bubble` is set, otherwise a ring joined by a bar to a dot. The 8 px inset is fixed,
// while the rest scales with the tile; at 128 px the tile is 112 wide and r is 33.6.
void drawApplicationIcon(QPainter &p, const QSize &s, const QColor &colour, bool bubble)
{
    const QRectF box = QRectF(QPointF(0, 0), s).adjusted(8, 8, -8, -8);
    p.setPen(Qt::NoPen);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour.darker(140));
    p.setBrush(fill);
    p.drawRoundedRect(box, box.width() * 0.24, box.width() * 0.24);
    const QPointF c = box.center();
    const qreal r = box.width() * 0.3;
    p.setBrush(QColor("#f5f0ff"));
    if (bubble) {
        QPainterPath speech;
        speech.addRoundedRect(QRectF(c.x() - r, c.y() - r * 0.75, 2 * r, 1.4 * r), r * 0.5,
                              r * 0.5);
        speech.moveTo(c.x() - r * 0.4, c.y() + r * 0.55);
        speech.lineTo(c.x() - r * 0.7, c.y() + r * 1.05);
        speech.lineTo(c.x() - r * 0.05, c.y() + r * 0.6);
        // The tail starts inside the bubble. Under the path's default odd-even rule that overlap
        // would be left as a hole, so simplified() merges the two shapes first.
        p.drawPath(speech.simplified());
        p.setBrush(colour.darker(120));
        p.drawEllipse(QPointF(c.x() - r * 0.4, c.y() - 0.05 * r), r * 0.18, r * 0.22);
        p.drawEllipse(QPointF(c.x() + r * 0.4, c.y() - 0.05 * r), r * 0.18, r * 0.22);
    } else {
        p.setPen(QPen(QColor("#f5f0ff"), r * 0.22, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(c.x() + r * 0.45, c.y() - r * 0.35), r * 0.45, r * 0.45);
        // The bar begins at the ring's edge rather than its centre, which keeps the ring open.
        p.drawLine(QPointF(c.x() + r * 0.1, c.y()), QPointF(c.x() - r * 0.75, c.y() + r * 0.55));
        p.setBrush(QColor("#f5f0ff"));
        // The pen is still on here, so the dot comes out half a stroke larger than its radius:
        // 0.33 r instead of 0.22 r.
        p.drawEllipse(QPointF(c.x() - r * 0.75, c.y() + r * 0.55), r * 0.22, r * 0.22);
    }
}

// Every game gets a sky in its own colour and a motif of its own drawn in light strokes.
enum class Motif { Crosshair, Shards, Drop, Lanes, Storm, Chevron, Target, Shield };

// Paints from back to front: sky, glow, stars, ridges and then the motif, so that nothing covers
// the strokes. The colour given sets the sky's top, the glow, the ridges and the strokes, while
// the seed sets the stars and the crest.
void drawGame(QPainter &p, const QSize &s, const QColor &colour, Motif motif, quint32 seed)
{
    verticalSky(p, s, colour.darker(170), QColor("#12081e"));
    glow(p, QPointF(s.width() * 0.7, s.height() * 0.35), s.height() * 0.9,
         QColor(colour.red(), colour.green(), colour.blue(), 150));
    stars(p, s, 40, seed);
    // The next seed keeps the crest from following the same numbers as the stars.
    ridges(p, s, 0.85, 0.25, QColor(colour.darker(260)), seed + 1);
    // The motifs are laid out around c in units of r. At 320 by 180 that is a centre of (198.4,
    // 81) and an r of 54, so the longest arm, 1.4 r, ends 5.4 px below the top edge.
    const QPointF c(s.width() * 0.62, s.height() * 0.45);
    const qreal r = s.height() * 0.3;
    QColor line = colour.lighter(180);
    line.setAlpha(230);
    // Set after the helpers above, which leave the painter with no pen and a filled brush; the
    // motifs are outlines and need the opposite.
    p.setPen(QPen(line, s.height() * 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (motif) {
    case Motif::Crosshair:
        p.drawEllipse(c, r, r);
        // Each arm runs from 0.4 r to 1.4 r, crossing the ring and leaving the middle open.
        p.drawLine(c + QPointF(-r * 1.4, 0), c + QPointF(-r * 0.4, 0));
        p.drawLine(c + QPointF(r * 0.4, 0), c + QPointF(r * 1.4, 0));
        p.drawLine(c + QPointF(0, -r * 1.4), c + QPointF(0, -r * 0.4));
        p.drawLine(c + QPointF(0, r * 0.4), c + QPointF(0, r * 1.4));
        break;
    case Motif::Shards:
        for (int i = 0; i < 3; ++i) {
            // i - 1 gives -1, 0 and 1, which places the three triangles evenly about the centre.
            const qreal dx = (i - 1) * r * 0.9;
            p.drawPolygon(QPolygonF({c + QPointF(dx - r * 0.35, r), c + QPointF(dx, -r),
                                     c + QPointF(dx + r * 0.35, r)}));
        }
        break;
    case Motif::Drop:
        // Angles are in sixteenths of a degree, so this is the upper half of the circle. The
        // circle's centre lies 0.2 r above c, which is the height where the three lines below it
        // begin.
        p.drawChord(QRectF(c.x() - r, c.y() - r * 1.2, 2 * r, 2 * r), 0, 180 * 16);
        p.drawLine(c + QPointF(-r, -r * 0.2), c + QPointF(0, r * 1.1));
        p.drawLine(c + QPointF(r, -r * 0.2), c + QPointF(0, r * 1.1));
        p.drawLine(c + QPointF(0, -r * 0.2), c + QPointF(0, r * 1.1));
        break;
    case Motif::Lanes:
        p.drawPolygon(QPolygonF({c + QPointF(0, -r * 1.2), c + QPointF(r * 1.2, 0),
                                 c + QPointF(0, r * 1.2), c + QPointF(-r * 1.2, 0)}));
        p.drawLine(c + QPointF(-r * 0.6, r * 0.6), c + QPointF(r * 0.6, -r * 0.6));
        break;
    case Motif::Storm:
        for (int i = 1; i <= 3; ++i)
            p.drawEllipse(c, r * 0.45 * i, r * 0.3 * i);
        break;
    case Motif::Chevron:
        for (int i = 0; i < 2; ++i) {
            // The two strokes sit 0.35 r above and below the centre.
            const qreal dy = i * r * 0.7 - r * 0.35;
            p.drawPolyline(QPolygonF({c + QPointF(-r, dy + r * 0.5), c + QPointF(0, dy - r * 0.4),
                                      c + QPointF(r, dy + r * 0.5)}));
        }
        break;
    case Motif::Target:
        p.drawRect(QRectF(c.x() - r, c.y() - r * 0.8, 2 * r, 1.6 * r));
        p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
        p.drawLine(c + QPointF(0, -r * 0.8), c + QPointF(0, r * 0.8));
        p.drawEllipse(c, r * 0.25, r * 0.25);
        break;
    case Motif::Shield:
        // This variable is initialised without braces around the case, which compiles because no
        // label follows it. A motif added below needs this case put in braces first.
        QPainterPath shield(c + QPointF(-r * 0.9, -r));
        shield.lineTo(c + QPointF(r * 0.9, -r));
        shield.lineTo(c + QPointF(r * 0.9, 0));
        // The two curves mirror each other and meet in the point at the bottom, 1.25 r below the
        // centre.
        shield.quadTo(c + QPointF(r * 0.8, r * 0.9), c + QPointF(0, r * 1.25));
        shield.quadTo(c + QPointF(-r * 0.8, r * 0.9), c + QPointF(-r * 0.9, 0));
        shield.closeSubpath();
        p.drawPath(shield);
        break;
    }
}

// The picture is shown cropped three ways: the sidebar's foot keeps the middle 46 % of its
// width at full height, the Settings and Account banners keep the full width of a band around
// the middle (36 % to 64 % and 40 % to 60 % of the height), their right half under the title.
// The moon sits where all three crops keep it whole: left of centre, at half height.
void drawMoon(QPainter &p, const QSize &s)
{
    verticalSky(p, s, QColor("#0f0820"), QColor("#3a1550"));
    stars(p, s, 140, 7);
    // At 900 by 420 the moon spans x 288 to 360 and y 170 to 241.5. The middle 46 % of the width
    // starts at x 243 and the narrowest band runs from y 168 to 252, so there are about 2 px to
    // spare at the top.
    const QPointF moon(s.width() * 0.36, s.height() * 0.49);
    const qreal r = s.height() * 0.085;
    // Two glows on top of each other make the halo brighter close to the disc.
    glow(p, moon, r * 2.6, QColor(200, 150, 255, 70));
    glow(p, moon, r * 1.4, QColor(230, 200, 255, 60));
    p.setPen(Qt::NoPen);
    QRadialGradient light(moon + QPointF(r * 0.35, -r * 0.3), r * 1.3);
    light.setColorAt(0, QColor("#fff8ff"));
    light.setColorAt(1, QColor("#d9c2f2"));
    p.setBrush(light);
    QPainterPath crescent;
    crescent.addEllipse(moon, r, r);
    QPainterPath bite;
    // Taking away a slightly smaller disc, shifted up and to the left, leaves a crescent that is
    // thickest at the lower right.
    bite.addEllipse(moon + QPointF(-r * 0.5, -r * 0.22), r * 0.9, r * 0.9);
    p.drawPath(crescent.subtracted(bite));
    // The crest can rise no higher than 0.74 - 0.16 = 0.58 of the height, and the moon ends at
    // 0.575, so the ridges can't cut into it.
    ridges(p, s, 0.74, 0.16, QColor("#2a1240"), 11);
    ridges(p, s, 0.88, 0.12, QColor("#1a0c2a"), 12);
}

void drawGateways(QPainter &p, const QSize &s)
{
    verticalSky(p, s, QColor("#1a0d2c"), QColor("#0e0818"));
    horizonGrid(p, s, 0.62, QColor(139, 92, 246, 70));
    QRandomGenerator random(21);
    QVector<QPointF> nodes;
    for (int i = 0; i < 9; ++i)
        nodes.append(
            QPointF(s.width() * (0.08 + 0.105 * i), s.height() * (0.25 + random.bounded(0.3))));
    p.setPen(QPen(QColor(196, 165, 255, 140), 1.5));
    // The links are drawn before the nodes, so the discs cover their ends.
    for (int i = 1; i < nodes.size(); ++i)
        p.drawLine(nodes[i - 1], nodes[i]);
    for (const QPointF &node : nodes) {
        // glow() also turns the pen off, which is why the disc below has no outline.
        glow(p, node, 16, QColor(180, 76, 255, 120));
        p.setBrush(lilac);
        p.drawEllipse(node, 4, 4);
    }
}

void drawHero(QPainter &p, const QSize &s)
{
    verticalSky(p, s, QColor("#22103a"), QColor("#0d0817"));
    stars(p, s, 90, 3);
    glow(p, QPointF(s.width() * 0.3, s.height() * 0.6), s.height() * 0.8,
         QColor(180, 76, 255, 120));
    horizonGrid(p, s, 0.6, QColor(196, 165, 255, 80));
    ridges(p, s, 0.62, 0.12, QColor("#1b0c2c"), 5);
}

void drawHeading(QPainter &p, const QSize &s)
{
    const QList<QColor> colours = {QColor("#a96942"), QColor("#9c4868"), QColor("#9e8242"),
                                   QColor("#5943a6"), QColor("#426a91")};
    const qreal w = s.width() / qreal(colours.size());
    for (int i = 0; i < colours.size(); ++i) {
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, colours[i].darker(150));
        g.setColorAt(1, QColor("#160e21"));
        // Each stripe is a pixel too wide and the next one paints over the excess, so a fractional
        // stripe width can't leave a gap.
        p.fillRect(QRectF(i * w, 0, w + 1, s.height()), g);
    }
    p.setPen(QPen(QColor(196, 165, 255, 90), 2));
    // Each line moves sideways by the picture's height while crossing it, which makes 45 degrees.
    // The first and last start points lie beyond the sides, so the pattern has no bare corner.
    for (int i = 0; i < 14; ++i)
        p.drawLine(QPointF(i * s.width() / 10.0 - s.height(), s.height()),
                   QPointF(i * s.width() / 10.0, 0));
}

// A screen of the route map: nodes joined by a glowing route and a ping trace along the foot.
void drawRouteScreen(QPainter &p, const QRectF &screen)
{
    QLinearGradient fill(screen.topLeft(), screen.bottomLeft());
    fill.setColorAt(0, QColor("#2a1150"));
    fill.setColorAt(1, QColor("#150a28"));
    p.setPen(QPen(QColor("#8d62c4"), 3));
    p.setBrush(fill);
    p.drawRoundedRect(screen, 12, 12);

    // The clip set below has to end with this screen: without the save and restore, what
    // drawOperator paints next would be cut to it as well.
    p.save();
    QPainterPath inside;
    // The clip lies 4 px inside the frame, clear of the 3 px border, so the grid and the route
    // don't paint over it.
    inside.addRoundedRect(screen.adjusted(4, 4, -4, -4), 9, 9);
    p.setClipPath(inside);
    p.setPen(QPen(QColor(139, 92, 246, 45), 1));
    for (qreal x = screen.left() + 24; x < screen.right(); x += 32)
        p.drawLine(QPointF(x, screen.top()), QPointF(x, screen.bottom()));
    for (qreal y = screen.top() + 20; y < screen.bottom(); y += 32)
        p.drawLine(QPointF(screen.left(), y), QPointF(screen.right(), y));

    // Turns fractions of the screen into picture coordinates, so the route scales with the
    // rectangle.
    const auto at = [&screen](qreal x, qreal y) {
        return QPointF(screen.left() + screen.width() * x, screen.top() + screen.height() * y);
    };
    const QList<QPointF> route = {at(0.08, 0.62), at(0.24, 0.40), at(0.42, 0.52),
                                  at(0.62, 0.30), at(0.80, 0.42), at(0.93, 0.22)};
    QPainterPath line(route.first());
    for (int i = 1; i < route.size(); ++i) {
        const QPointF a = route[i - 1];
        const QPointF b = route[i];
        // Both control points lie halfway across, each at the height of its own end. The curve is
        // therefore level at every node, and neighbouring pieces join without a kink.
        line.cubicTo(QPointF((a.x() + b.x()) / 2, a.y()), QPointF((a.x() + b.x()) / 2, b.y()), b);
    }
    // Without this the gradient brush from the frame would fill the area under the open curve.
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice, wide and faint and then thin and light, to make the line
    // seem to glow.
    p.setPen(QPen(QColor(180, 76, 255, 90), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(line);
    p.setPen(QPen(QColor("#e2c6ff"), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(line);
    for (const QPointF &node : route) {
        glow(p, node, 16, QColor(196, 120, 255, 150));
        // The pen is set again for each node because glow() turns it off.
        p.setPen(QPen(QColor("#fff4ff"), 2));
        p.setBrush(QColor("#9a5cf0"));
        p.drawEllipse(node, 5, 5);
    }

    // The ping trace.
    QPainterPath trace;
    for (int i = 0; i <= 40; ++i) {
        const qreal x = screen.left() + screen.width() * (0.06 + 0.88 * i / 40.0);
        // The two sines together move the trace between 5 % and 21 % of the screen's height above
        // its foot. The lowest node is 38 % up, so the trace and the route stay apart.
        const qreal y = screen.bottom() -
                        screen.height() * (0.13 + 0.05 * qSin(i * 0.9) + 0.03 * qSin(i * 2.3));
        i == 0 ? trace.moveTo(x, y) : trace.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(143, 228, 179, 200), 2));
    p.drawPath(trace);
    p.restore();
}

// A player seen from behind, in front of the route map, wearing the headset.
void drawOperator(QPainter &p, const QSize &s)
{
    const qreal w = s.width();
    const qreal h = s.height();
    verticalSky(p, s, QColor("#2b1040"), night);
    stars(p, s, 60, 9);
    glow(p, QPointF(w * 0.5, h * 0.36), h * 0.5, QColor(180, 76, 255, 110));

    // The monitor on its stand; the player hides the stand's foot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#1b0d2b"));
    // Drawn before the screen, which covers its top; the wider neck drawn later hides the lower
    // part.
    p.drawRect(QRectF(w * 0.47, h * 0.50, w * 0.06, h * 0.12));
    drawRouteScreen(p, QRectF(w * 0.07, h * 0.10, w * 0.86, h * 0.42));

    // Head, neck and shoulders as one silhouette, lit along its edge by the screen.
    const QPointF head(w * 0.5, h * 0.47);
    const qreal r = h * 0.105;
    QPainterPath body;
    // The outline climbs the left shoulder to the neck and comes down the right one with mirrored
    // x values, such as 0.415 and 0.585. A change on one side needs its counterpart on the other.
    body.moveTo(w * 0.04, h);
    body.cubicTo(w * 0.05, h * 0.86, w * 0.07, h * 0.77, w * 0.15, h * 0.735);
    body.cubicTo(w * 0.24, h * 0.70, w * 0.36, h * 0.69, w * 0.415, h * 0.655);
    body.cubicTo(w * 0.44, h * 0.635, w * 0.445, h * 0.60, w * 0.445, h * 0.53);
    body.lineTo(w * 0.555, h * 0.53);
    body.cubicTo(w * 0.555, h * 0.60, w * 0.56, h * 0.635, w * 0.585, h * 0.655);
    body.cubicTo(w * 0.64, h * 0.69, w * 0.76, h * 0.70, w * 0.85, h * 0.735);
    body.cubicTo(w * 0.93, h * 0.77, w * 0.95, h * 0.86, w * 0.96, h);
    body.closeSubpath();
    QPainterPath skull;
    skull.addEllipse(head, r * 0.86, r);
    // The neck's top corners lie inside the skull. Uniting the shapes removes the lines where they
    // overlap, so the rim light follows the outer edge alone.
    const QPainterPath figure = body.united(skull);
    p.setPen(QPen(QColor(214, 150, 255, 150), 5));
    p.setBrush(Qt::NoBrush);
    // The fill that follows covers the inner half of this 5 px stroke and leaves a rim of about
    // 2.5 px outside.
    p.drawPath(figure);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#12061c"));
    p.drawPath(figure);

    // Headset: the band over the head, the ear cups at its sides and the microphone boom.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor("#d38cff"), r * 0.17, Qt::SolidLine, Qt::RoundCap));
    // From 12 degrees on, 156 degrees counter-clockwise ends at 168, so the band is even on both
    // sides of the crown.
    p.drawArc(QRectF(head.x() - r * 1.02, head.y() - r * 1.16, r * 2.04, r * 2.1), 12 * 16,
              156 * 16);
    QLinearGradient cup(0, head.y() - r * 0.3, 0, head.y() + r * 0.45);
    cup.setColorAt(0, QColor("#a77bff"));
    cup.setColorAt(1, QColor("#6a3fc4"));
    p.setPen(QPen(QColor("#e6c8ff"), 1.5));
    p.setBrush(cup);
    // The cups reach from 0.74 r to 1.16 r on each side and so straddle the skull's edge at 0.86
    // r.
    p.drawRoundedRect(QRectF(head.x() - r * 1.16, head.y() - r * 0.32, r * 0.42, r * 0.74),
                      r * 0.16, r * 0.16);
    p.drawRoundedRect(QRectF(head.x() + r * 0.74, head.y() - r * 0.32, r * 0.42, r * 0.74),
                      r * 0.16, r * 0.16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor("#d38cff"), r * 0.08, Qt::SolidLine, Qt::RoundCap));
    // The boom starts just inside the lower end of the right cup and curves in to the microphone's
    // dot.
    QPainterPath boom(QPointF(head.x() + r * 1.0, head.y() + r * 0.38));
    boom.quadTo(head.x() + r * 1.18, head.y() + r * 0.8, head.x() + r * 0.9, head.y() + r * 1.0);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#d38cff"));
    p.drawEllipse(QPointF(head.x() + r * 0.88, head.y() + r * 1.0), r * 0.09, r * 0.09);
}

// Six sine curves, each 9 % of the height lower than the last and shifted in phase, in two colours
// by turns. Their middles lie at 35 % to 80 % and they swing 12 % either way, so they stay inside
// the picture.
void drawWave(QPainter &p, const QSize &s)
{
    verticalSky(p, s, night, QColor("#24103a"));
    for (int k = 0; k < 6; ++k) {
        QPainterPath wave;
        for (int x = 0; x <= s.width(); x += 4) {
            const qreal y =
                s.height() * (0.35 + 0.09 * k) + qSin(x * 0.018 + k * 0.7) * s.height() * 0.12;
            x == 0 ? wave.moveTo(x, y) : wave.lineTo(x, y);
        }
        QColor c = k % 2 ? bright : violet;
        // Alpha falls from 170 to 70, so lower waves look fainter.
        c.setAlpha(170 - k * 20);
        p.setPen(QPen(c, 2));
        // The path stays a line because no brush has been set; a helper such as stars() called
        // before it would have the waves filled.
        p.drawPath(wave);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs the application object, as fonts are not available before it exists.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: tovrin-artwork <qml folder>");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    struct Game
    {
        // Used as the file name under art/catalog, so each id has to be unique.
        const char *id;
        const char *colour;
        Motif motif;
    };
    const Game games[] = {
        {"cs2", "#a96942", Motif::Crosshair},  {"valorant", "#9c4868", Motif::Shards},
        {"pubg", "#9e8242", Motif::Drop},      {"dota", "#a04554", Motif::Lanes},
        {"fortnite", "#5943a6", Motif::Storm}, {"apex", "#963c54", Motif::Chevron},
        {"cod", "#536859", Motif::Target},     {"r6", "#426a91", Motif::Shield}};
    // Results are gathered with &= rather than &&, so one failed file doesn't stop the others from
    // being written; the exit code is 1 if any failed.
    bool ok = true;
    // The window icon: 64 px covers the largest size a taskbar asks for at twice the usual scale,
    // and the icon is decoded at start-up and kept for the whole session.
    ok &= save(root + "icons/tovrin-mark.png", {64, 64}, drawMark, true);
    ok &= save(root + "icons/title-brand.png", {336, 78}, drawTitleBrand, true);
    ok &= save(root + "icons/login-brand.png", {180, 178}, drawLoginBrand, true);
    ok &= save(
        root + "icons/catalog/discord.png", {128, 128},
        [](QPainter &p, const QSize &s) { drawApplicationIcon(p, s, QColor("#5865f2"), true); },
        true);
    ok &= save(
        root + "icons/catalog/steam.png", {128, 128},
        [](QPainter &p, const QSize &s) { drawApplicationIcon(p, s, QColor("#28465e"), false); },
        true);
    quint32 seed = 100;
    for (const Game &game : games) {
        const QColor colour(game.colour);
        const Motif motif = game.motif;
        ok &= save(
            root + "art/catalog/" + game.id + ".jpg", {320, 180},
            [colour, motif, seed](QPainter &p, const QSize &s) {
                drawGame(p, s, colour, motif, seed);
            },
            false);
        // Each game uses its seed and the one after it, so steps of 10 keep them apart. The seed
        // follows the place in the table: putting a game in the middle changes the stars and
        // ridges of all those after it.
        seed += 10;
    }
    ok &= save(root + "art/catalog/heading.jpg", {600, 110}, drawHeading, false);
    ok &= save(root + "art/moon.jpg", {900, 420}, drawMoon, false);
    ok &= save(root + "art/gateways.jpg", {600, 190}, drawGateways, false);
    ok &= save(root + "art/hero.jpg", {900, 300}, drawHero, false);
    ok &= save(root + "art/login-operator.jpg", {640, 600}, drawOperator, false);
    ok &= save(root + "art/login-wave.jpg", {640, 140}, drawWave, false);
    return ok ? 0 : 1;
}
