pragma Singleton
import QtQuick

// Colours and type sizes of the whole interface. The two display preferences come from the
// provider's model, so a saved text size or motion choice applies everywhere at once.
QtObject {
    readonly property var model: provider.model
    readonly property real textScale: model.scale / 100
    readonly property bool reduced: model.reduced

    readonly property int captionSize: Math.round(13 * textScale)
    readonly property int controlSize: Math.round(15 * textScale)
    readonly property int bodySize: Math.round(16 * textScale)
    readonly property int sectionSize: Math.round(19 * textScale)
    readonly property int titleSize: Math.round(24 * textScale)
    readonly property int displaySize: Math.round(32 * textScale)

    readonly property color bodyInk: "#E3DCE9"
    readonly property color disabledInk: "#B6A9C0"
    readonly property color background: "#0D0817"
    readonly property color sidebar: "#120B20"
    readonly property color surface: "#1C1230"
    readonly property color elevated: "#26163D"
    readonly property color primary: "#8B5CF6"
    readonly property color bright: "#B44CFF"
    readonly property color accent: "#C4A5FF"
    readonly property color focusRing: "#edcdff"
    readonly property color controlHover: "#a782bc"
    readonly property color controlEdge: "#574360"
    readonly property color border: "#3A2555"
    readonly property color ink: "#F7F3FA"
    readonly property color muted: "#CFC3D7"
    readonly property color success: "#8FE4B3"
    readonly property color warning: "#FBBF24"
    readonly property color danger: "#FFAFBC"

    // The connect dial's light while idle or busy, and the status pill of a running tunnel.
    readonly property color dialLight: "#d7a5ff"
    readonly property color connectedSurface: "#173229"
    readonly property color connectedEdge: "#365847"
    // The resting fill of a catalogue tile.
    readonly property color tileSurface: "#211827"
    // A row of a list (the Servers page's nodes), and the row of the recommended entry.
    readonly property color rowFill: "#211827"
    readonly property color recommendedRowFill: "#2c2037"
    // The delay gauge of the Ping page: its arc runs from gaugeLow to gaugeHigh, with minor
    // and major ticks inside it.
    readonly property color gaugeLow: "#582d88"
    readonly property color gaugeHigh: "#d180ff"
    readonly property color gaugeTick: "#8f54b0"
    readonly property color gaugeMajorTick: "#e8beff"
    // The heading strip of the games page, into which its artwork fades.
    readonly property color headingStrip: "#160e21"
    // A value field with step buttons (the text-size spin box) and a filled meter.
    readonly property color fieldFill: "#17101f"
    readonly property color fieldStep: "#33243f"
    readonly property color fieldStepPressed: "#513260"
    readonly property color meterTrack: "#2b1f36"

    // rv13: the dashboard and the connect dial.
    // The wave line across the dial's cell, and the status pill while not connected.
    readonly property color dashboardWave: "#ab56dd"
    readonly property color statusPillSurface: "#251a31"
    // The dial's bezel: the glow of its ring, the minor ticks and the middle one of its arcs.
    readonly property color dialHalo: Qt.rgba(188 / 255, 97 / 255, 1, 0.4)
    readonly property color dialHaloConnected: Qt.rgba(92 / 255, 211 / 255, 157 / 255, 0.32)
    readonly property color dialMinorTick: "#76528d"
    readonly property color dialMiddleArc: "#b27bd9"
    // The dial's face: its edge, its gradient from the top (resting, hovered, pressed) through
    // the middle (idle or connected) to the bottom, its sheen and its inner ring.
    readonly property color dialFaceEdge: "#8a5bab"
    readonly property color dialFaceTop: "#573664"
    readonly property color dialFaceTopHovered: "#74508d"
    readonly property color dialFaceTopPressed: "#452454"
    readonly property color dialFaceMiddle: "#382343"
    readonly property color dialFaceMiddleConnected: "#203c37"
    readonly property color dialFaceBottom: "#1a1125"
    readonly property color dialSheen: Qt.rgba(240 / 255, 197 / 255, 1, 0.31)
    readonly property color dialSheenFade: Qt.rgba(191 / 255, 128 / 255, 245 / 255, 0.09)
    readonly property color dialInnerRing: "#493852"
}
