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

const QColor deep("#0d0817");
const QColor night("#170920");
const QColor violet("#8b5cf6");
const QColor bright("#b44cff");
const QColor lilac("#c4a5ff");
const QColor ink("#f7f3fa");

using Painter = std::function<void(QPainter &, const QSize &)>;

bool save(const QString &file, const QSize &size, const Painter &draw, bool transparent)
{
    QImage image(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : deep);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size);
    painter.end();
    QDir().mkpath(QFileInfo(file).absolutePath());
    return image.save(file, nullptr, file.endsWith(QLatin1String(".jpg")) ? 88 : -1);
}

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
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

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

void ridges(QPainter &p, const QSize &s, qreal base, qreal height, const QColor &colour,
            quint32 seed)
{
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

void horizonGrid(QPainter &p, const QSize &s, qreal horizon, const QColor &colour)
{
    const qreal y0 = s.height() * horizon;
    p.setPen(QPen(colour, 1.2));
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(s.width() / 2.0 + i * 6, y0),
                   QPointF(s.width() / 2.0 + i * s.width() / 7.0, s.height()));
    for (qreal t = 0.04; t < 1; t *= 1.55)
        p.drawLine(QPointF(0, y0 + (s.height() - y0) * t),
                   QPointF(s.width(), y0 + (s.height() - y0) * t));
}

// The mark: a rounded hexagon ring around a "T" whose stem runs into a route arrow.
void mark(QPainter &p, QRectF box)
{
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    QPainterPath hexagon;
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i - 90);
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
    p.drawLine(QPointF(c.x() - r * 0.45, c.y() - r * 0.36),
               QPointF(c.x() + r * 0.45, c.y() - r * 0.36));
    p.drawLine(QPointF(c.x(), c.y() - r * 0.36), QPointF(c.x(), c.y() + r * 0.42));
    p.setPen(QPen(QColor("#2a0f45"), r * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - r * 0.3, c.y() + r * 0.1),
               QPointF(c.x() - r * 0.12, c.y() + r * 0.1));
    p.drawLine(QPointF(c.x() + r * 0.12, c.y() + r * 0.1),
               QPointF(c.x() + r * 0.3, c.y() + r * 0.1));
}

void drawMark(QPainter &p, const QSize &s)
{
    mark(p, QRectF(QPointF(0, 0), s).adjusted(4, 4, -4, -4));
}

void drawTitleBrand(QPainter &p, const QSize &s)
{
    const qreal h = s.height();
    mark(p, QRectF(0, 0, h, h).adjusted(3, 3, -3, -3));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(h * 0.52));
    font.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.06);
    p.setFont(font);
    QLinearGradient text(h * 1.2, 0, s.width(), 0);
    text.setColorAt(0, QColor("#fff4ff"));
    text.setColorAt(1, lilac);
    p.setPen(QPen(QBrush(text), 1));
    p.drawText(QRectF(h * 1.22, 0, s.width() - h * 1.22, h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("TOVRIN"));
}

void drawLoginBrand(QPainter &p, const QSize &s)
{
    glow(p, QPointF(s.width() / 2.0, s.height() / 2.0), s.width() * 0.5, QColor(180, 76, 255, 90));
    mark(p, QRectF(QPointF(0, 0), s).adjusted(18, 17, -18, -17));
}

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
        p.drawPath(speech.simplified());
        p.setBrush(colour.darker(120));
        p.drawEllipse(QPointF(c.x() - r * 0.4, c.y() - 0.05 * r), r * 0.18, r * 0.22);
        p.drawEllipse(QPointF(c.x() + r * 0.4, c.y() - 0.05 * r), r * 0.18, r * 0.22);
    } else {
        p.setPen(QPen(QColor("#f5f0ff"), r * 0.22, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(c.x() + r * 0.45, c.y() - r * 0.35), r * 0.45, r * 0.45);
        p.drawLine(QPointF(c.x() + r * 0.1, c.y()), QPointF(c.x() - r * 0.75, c.y() + r * 0.55));
        p.setBrush(QColor("#f5f0ff"));
        p.drawEllipse(QPointF(c.x() - r * 0.75, c.y() + r * 0.55), r * 0.22, r * 0.22);
    }
}

// Every game gets a sky in its own colour and a motif of its own drawn in light strokes.
enum class Motif { Crosshair, Shards, Drop, Lanes, Storm, Chevron, Target, Shield };

void drawGame(QPainter &p, const QSize &s, const QColor &colour, Motif motif, quint32 seed)
{
    verticalSky(p, s, colour.darker(170), QColor("#12081e"));
    glow(p, QPointF(s.width() * 0.7, s.height() * 0.35), s.height() * 0.9,
         QColor(colour.red(), colour.green(), colour.blue(), 150));
    stars(p, s, 40, seed);
    ridges(p, s, 0.85, 0.25, QColor(colour.darker(260)), seed + 1);
    const QPointF c(s.width() * 0.62, s.height() * 0.45);
    const qreal r = s.height() * 0.3;
    QColor line = colour.lighter(180);
    line.setAlpha(230);
    p.setPen(QPen(line, s.height() * 0.03, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (motif) {
    case Motif::Crosshair:
        p.drawEllipse(c, r, r);
        p.drawLine(c + QPointF(-r * 1.4, 0), c + QPointF(-r * 0.4, 0));
        p.drawLine(c + QPointF(r * 0.4, 0), c + QPointF(r * 1.4, 0));
        p.drawLine(c + QPointF(0, -r * 1.4), c + QPointF(0, -r * 0.4));
        p.drawLine(c + QPointF(0, r * 0.4), c + QPointF(0, r * 1.4));
        break;
    case Motif::Shards:
        for (int i = 0; i < 3; ++i) {
            const qreal dx = (i - 1) * r * 0.9;
            p.drawPolygon(QPolygonF({c + QPointF(dx - r * 0.35, r), c + QPointF(dx, -r),
                                     c + QPointF(dx + r * 0.35, r)}));
        }
        break;
    case Motif::Drop:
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
        QPainterPath shield(c + QPointF(-r * 0.9, -r));
        shield.lineTo(c + QPointF(r * 0.9, -r));
        shield.lineTo(c + QPointF(r * 0.9, 0));
        shield.quadTo(c + QPointF(r * 0.8, r * 0.9), c + QPointF(0, r * 1.25));
        shield.quadTo(c + QPointF(-r * 0.8, r * 0.9), c + QPointF(-r * 0.9, 0));
        shield.closeSubpath();
        p.drawPath(shield);
        break;
    }
}

void drawMoon(QPainter &p, const QSize &s)
{
    verticalSky(p, s, QColor("#0f0820"), QColor("#3a1550"));
    stars(p, s, 140, 7);
    const QPointF moon(s.width() * 0.72, s.height() * 0.32);
    const qreal r = s.height() * 0.17;
    glow(p, moon, r * 3, QColor(200, 150, 255, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#f3e6ff"));
    QPainterPath crescent;
    crescent.addEllipse(moon, r, r);
    QPainterPath bite;
    bite.addEllipse(moon + QPointF(-r * 0.45, -r * 0.2), r * 0.92, r * 0.92);
    p.drawPath(crescent.subtracted(bite));
    ridges(p, s, 0.72, 0.18, QColor("#2a1240"), 11);
    ridges(p, s, 0.86, 0.14, QColor("#1a0c2a"), 12);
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
    for (int i = 1; i < nodes.size(); ++i)
        p.drawLine(nodes[i - 1], nodes[i]);
    for (const QPointF &node : nodes) {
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
        p.fillRect(QRectF(i * w, 0, w + 1, s.height()), g);
    }
    p.setPen(QPen(QColor(196, 165, 255, 90), 2));
    for (int i = 0; i < 14; ++i)
        p.drawLine(QPointF(i * s.width() / 10.0 - s.height(), s.height()),
                   QPointF(i * s.width() / 10.0, 0));
}

void drawOperator(QPainter &p, const QSize &s)
{
    verticalSky(p, s, QColor("#2b1040"), night);
    const QPointF head(s.width() * 0.5, s.height() * 0.42);
    const qreal r = s.height() * 0.14;
    glow(p, head, r * 3.4, QColor(180, 76, 255, 120));
    stars(p, s, 60, 9);
    // Screens behind the player.
    p.setPen(QPen(QColor(196, 165, 255, 80), 2));
    p.setBrush(QColor(60, 25, 90, 120));
    p.drawRoundedRect(
        QRectF(s.width() * 0.08, s.height() * 0.2, s.width() * 0.26, s.height() * 0.22), 8, 8);
    p.drawRoundedRect(
        QRectF(s.width() * 0.66, s.height() * 0.16, s.width() * 0.28, s.height() * 0.24), 8, 8);
    // Shoulders and head in silhouette.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#12061c"));
    QPainterPath body;
    body.moveTo(s.width() * 0.12, s.height());
    body.cubicTo(s.width() * 0.16, s.height() * 0.68, s.width() * 0.34, s.height() * 0.62, head.x(),
                 s.height() * 0.62);
    body.cubicTo(s.width() * 0.66, s.height() * 0.62, s.width() * 0.84, s.height() * 0.68,
                 s.width() * 0.88, s.height());
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(head, r * 0.82, r);
    // Headset: band, ear cups and microphone with a rim light.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor("#d38cff"), r * 0.16, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(head.x() - r * 1.0, head.y() - r * 1.2, r * 2.0, r * 2.0), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#8b5cf6"));
    p.drawRoundedRect(QRectF(head.x() - r * 1.1, head.y() - r * 0.2, r * 0.4, r * 0.6), r * 0.15,
                      r * 0.15);
    p.drawRoundedRect(QRectF(head.x() + r * 0.7, head.y() - r * 0.2, r * 0.4, r * 0.6), r * 0.15,
                      r * 0.15);
    p.setPen(QPen(QColor("#d38cff"), r * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath mic(QPointF(head.x() - r * 0.9, head.y() + r * 0.35));
    mic.quadTo(head.x() - r * 0.8, head.y() + r * 0.95, head.x() - r * 0.2, head.y() + r * 0.85);
    p.drawPath(mic);
    p.setPen(QPen(QColor(240, 200, 255, 160), r * 0.05));
    p.drawArc(QRectF(head.x() - r * 0.82, head.y() - r, r * 1.64, r * 2), 200 * 16, -60 * 16);
}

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
        c.setAlpha(170 - k * 20);
        p.setPen(QPen(c, 2));
        p.drawPath(wave);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: tovrin-artwork <qml folder>");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    struct Game
    {
        const char *id;
        const char *colour;
        Motif motif;
    };
    const Game games[] = {
        {"cs2", "#a96942", Motif::Crosshair},  {"valorant", "#9c4868", Motif::Shards},
        {"pubg", "#9e8242", Motif::Drop},      {"dota", "#a04554", Motif::Lanes},
        {"fortnite", "#5943a6", Motif::Storm}, {"apex", "#963c54", Motif::Chevron},
        {"cod", "#536859", Motif::Target},     {"r6", "#426a91", Motif::Shield}};
    bool ok = true;
    ok &= save(root + "icons/tovrin-mark.png", {256, 256}, drawMark, true);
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
