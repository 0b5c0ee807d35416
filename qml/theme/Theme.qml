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
    // a11y-core: the window, the shared components and the sign-in page.
    // The window's backdrop glows at its top and bottom edges.
    readonly property color windowGlowTop: "#20102d"
    readonly property color windowGlowBottom: "#21102e"
    // The window bar: its fill, the line under it, the separator after the brand, the name,
    // the icons of its buttons and the fills of those buttons while hovered, pressed or focused.
    readonly property color windowBar: "#170d23"
    readonly property color windowBarLine: "#4c2b61"
    readonly property color windowBarSeparator: "#756083"
    readonly property color windowBarName: "#d6c5e3"
    readonly property color windowBarIcon: "#eee4f6"
    readonly property color minimizeActive: "#382340"
    readonly property color closeActive: "#a83a53"
    // The header's pill badge.
    readonly property color badgeFill: "#252033"
    readonly property color badgeEdge: "#493a55"
    // The sidebar's gradient from top to bottom; its moon art fades into the middle colour.
    readonly property color sidebarTop: "#1d0e2b"
    readonly property color sidebarMiddle: "#110a19"
    readonly property color sidebarBottom: "#31133e"
    // The glow behind the sidebar's brand mark, and its transparent rim.
    readonly property color brandGlow: "#45a64ffb"
    readonly property color brandGlowRim: "#00a64ffb"
    // The standard button: ink, gradient fills and edges of the filled, accent, destructive,
    // plain and disabled looks; the feedback layer; the current destination's marker.
    readonly property color actionFilledInk: "#28123d"
    readonly property color actionAccentInk: "#efe2ff"
    readonly property color actionFillStart: "#221b2c"
    readonly property color actionFillEnd: "#302237"
    readonly property color actionFilledStart: "#bd92ff"
    readonly property color actionFilledEnd: "#e5caff"
    readonly property color actionFilledEdge: "#e8ccff"
    readonly property color actionAccentStart: "#35223f"
    readonly property color actionAccentEnd: "#663481"
    readonly property color actionAccentEdge: "#9358b4"
    readonly property color actionDestructiveStart: "#351e2e"
    readonly property color actionDestructiveEnd: "#482234"
    readonly property color actionDestructiveEdge: "#85465e"
    readonly property color actionDisabledFill: "#231d2a"
    readonly property color hoverLight: "#ffffff"
    readonly property color pressShade: "#170526"
    readonly property color currentMarker: "#e1b0ff"
    // Cards: edge, gradient from top to bottom, and the highlight along the top.
    readonly property color panelEdge: "#4a3458"
    readonly property color panelTop: "#2a1c36"
    readonly property color panelMiddle: "#21162c"
    readonly property color panelBottom: "#181120"
    readonly property color panelHighlight: "#897199"
    // Tooltips.
    readonly property color tipSurface: "#291D35"
    readonly property color tipEdge: "#77578E"
    // The switch: pill on and off, its edge while off, the knob of a disabled switch.
    readonly property color toggleOn: "#953de1"
    readonly property color toggleOff: "#47384f"
    readonly property color toggleEdge: "#625269"
    readonly property color toggleKnobDisabled: "#a296ab"
    // Text fields and drop-downs: the fill of a focused field, a drop-down's fill at rest and
    // pressed, its chevron, the open list, and the list's highlighted and current options.
    readonly property color fieldFocusFill: "#21172c"
    readonly property color selectFill: "#1a1222"
    readonly property color selectPressedFill: "#31223d"
    readonly property color chevron: "#e5ccff"
    readonly property color popupSurface: "#23182e"
    readonly property color optionHighlight: "#533465"
    readonly property color optionCurrent: "#382642"
    // Dialogs: the surface, the backdrop behind a modal one, body text.
    readonly property color dialogSurface: "#211729"
    readonly property color modalBackdrop: "#a5080510"
    readonly property color dialogBody: "#e6d9ed"
    // Image banners: the shade that darkens the artwork towards the text, and the edge.
    readonly property color bannerShadeLight: "#730d0716"
    readonly property color bannerShadeMiddle: "#cd160b24"
    readonly property color bannerShadeDeep: "#ee160b24"
    readonly property color bannerEdge: "#593372"
    // Catalogue tiles: a selected tile's fill and edge, the selection badge, the star's
    // backdrop and its colour as a favourite and otherwise.
    readonly property color tileSelectedSurface: "#35203f"
    readonly property color tileSelectedEdge: "#ce8bff"
    readonly property color tileBadge: "#973ee5"
    readonly property color starBackdrop: "#d91a1124"
    readonly property color favoriteStar: "#ffd16b"
    readonly property color starIdle: "#ffffff"
    // Line charts: grid, the measured line, the direct series, the fill under the line.
    readonly property color chartGrid: "#442e60"
    readonly property color chartLine: "#bc63ff"
    readonly property color chartDirect: "#a5a1ae"
    readonly property color chartFillTop: "#80481c95"
    readonly property color chartFillBottom: "#16481c95"
    // The sign-in page: its two text tints, the art panel (fill, slogan, tagline, edge), the
    // form's gradient, heading, field labels, error line, credential fields, reveal button,
    // links, the remember box and the submit button.
    readonly property color signInLavender: "#cbb2db"
    readonly property color signInViolet: "#de80ff"
    readonly property color signInArt: "#170920"
    readonly property color signInSlogan: "#fff7ff"
    readonly property color signInTagline: "#d5b5df"
    readonly property color signInArtEdge: "#60326e"
    readonly property color signInFormStart: "#160b20"
    readonly property color signInFormMiddle: "#10091a"
    readonly property color signInFormEnd: "#180c22"
    readonly property color signInHeading: "#fff8ff"
    readonly property color signInLabel: "#f8f0fa"
    readonly property color signInError: "#ffadbf"
    readonly property color signInFieldInk: "#f7edf9"
    readonly property color signInPlaceholder: "#a68bb6"
    readonly property color signInSelectedInk: "#ffffff"
    readonly property color signInFieldStart: "#291633"
    readonly property color signInFieldEnd: "#23142e"
    readonly property color signInFieldEdge: "#9664ab"
    readonly property color signInFieldHover: "#bd89d3"
    readonly property color signInFieldFocus: "#d89aff"
    readonly property color signInReveal: "#d385f3"
    readonly property color signInRevealLit: "#f5c5ff"
    readonly property color signInLinkLit: "#f3c8ff"
    readonly property color signInCheckFill: "#883fc0"
    readonly property color signInCheckEdge: "#c99ce2"
    readonly property color signInCheckFocus: "#fff0ff"
    readonly property color signInCheckMark: "#ffffff"
    readonly property color signInCheckText: "#eadbed"
    readonly property color signInSubmit: "#d5afff"
    readonly property color signInSubmitHover: "#e4caff"
    readonly property color signInSubmitPressed: "#bb8af3"
    readonly property color signInSubmitFocus: "#ffffff"
    readonly property color signInSubmitInk: "#271331"
    readonly property color signInSubmitBadge: "#33213f"
    readonly property color signInSubmitArrow: "#f7ecff"
}
