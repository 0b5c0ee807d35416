import QtQuick
import "../components"

// The library of the games page: the tiles of the entries that match the tab, the search and
// the filter, four to a row from the right.
Column {
    id: library

    property var results: []
    property var selected: []
    property var favorites: []

    readonly property int tileWidth: Math.floor((width - 3 * 5) / 4)

    signal tileClicked(var entry)

    spacing: 7

    Copy {
        objectName: "gamesNoResults"
        width: parent.width
        visible: library.results.length === 0
        text: "موردی مطابق جست‌وجو و فیلتر پیدا نشد."
    }

    Grid {
        objectName: "gamesGrid"
        width: parent.width
        columns: 4
        columnSpacing: 5
        rowSpacing: 6
        layoutDirection: Qt.RightToLeft

        Repeater {
            model: library.results

            CatalogTile {
                required property var modelData

                objectName: "gameTile_" + modelData.id
                width: library.tileWidth
                entry: modelData
                selected: library.selected.indexOf(modelData.id) >= 0
                favorite: library.favorites.indexOf(modelData.id) >= 0
                onClicked: library.tileClicked(modelData)
                onFavoriteRequested: provider.favorite(modelData.id)
            }
        }
    }
}
