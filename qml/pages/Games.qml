import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../components"

// The games page: the catalogue of games and applications to route through the tunnel, with
// search, filter, favourites, launch-file bindings, the user's own entries, the route and the
// connect button.
Item {
    id: page

    property bool applications: false
    readonly property int filterIndex: filterChoice.currentIndex
    readonly property string query: searchField.text.trim().toLowerCase()
    readonly property var vm: provider.model
    readonly property var results: vm.games.filter(entry => page.matches(entry))
    readonly property var selectedEntries: vm.games.filter(entry => vm.selected.indexOf(entry.id) >= 0)

    function matches(entry) {
        if (Boolean(entry.application) !== applications)
            return false;
        const words = (String(entry.name ?? "") + " " + String(entry.fa ?? "")).toLowerCase();
        if (words.indexOf(query) < 0)
            return false;
        return filterIndex === 0
                || (filterIndex === 1 && vm.favorites.indexOf(entry.id) >= 0)
                || (filterIndex === 2 && entry.installed === true);
    }

    function chooseLaunchFile(id, selectAfterwards) {
        launchFilePicker.active = true;
        const picker = launchFilePicker.item as GamesLaunchFilePicker;
        // The page's window: the dialog does not look for one itself.
        picker.parentWindow = page.Window.window;
        picker.entryId = id;
        picker.selectAfterwards = selectAfterwards;
        picker.open();
    }

    function addEntry() {
        addDialog.active = true;
        (addDialog.item as GamesAddDialog).start();
    }

    // A click on a tile selects or unselects its entry; an entry without a launch file asks
    // for one first and is selected once the file makes it installed.
    function tileClicked(entry) {
        if (vm.selected.indexOf(entry.id) < 0 && entry.installed !== true)
            chooseLaunchFile(entry.id, true);
        else
            provider.toggleGame(entry.id);
    }

    function bindLaunchFile(id, url, selectAfterwards) {
        provider.bindExecutable(id, url);
        if (!selectAfterwards)
            return;
        const model = provider.model;
        const entry = model.games.find(game => game.id === id);
        if (entry !== undefined && entry.installed === true && model.selected.indexOf(id) < 0)
            provider.toggleGame(id);
    }

    // Whatever changes a tab's check (a click, the keyboard, a toggle through assistive
    // technology), checking it shows its tab and the shown tab stays checked.
    function tabChecked(tab, applicationsTab) {
        if (tab.checked)
            applications = applicationsTab;
        else if (applications === applicationsTab)
            tab.checked = Qt.binding(() => page.applications === applicationsTab);
    }

    implicitHeight: layout.implicitHeight

    ColumnLayout {
        id: layout

        width: parent.width
        spacing: 7

        GamesHeading {
            Layout.fillWidth: true
            title: page.applications ? "برنامه‌ها" : "بازی‌ها"
        }

        RowLayout {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 4

            Action {
                objectName: "gamesTabGames"
                text: "بازی‌ها"
                accent: !page.applications
                // The shown tab is the checked one, for assistive technology too: the state is
                // the button's own, which it publishes itself.
                checkable: true
                checked: !page.applications
                onCheckedChanged: page.tabChecked(this, false)
                onClicked: page.applications = false
            }
            Action {
                objectName: "gamesTabApplications"
                text: "برنامه‌ها"
                accent: page.applications
                checkable: true
                checked: page.applications
                onCheckedChanged: page.tabChecked(this, true)
                onClicked: page.applications = true
            }
            InputField {
                id: searchField

                objectName: "gamesSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: 80
                searchField: true
                placeholderText: "جست‌وجو…"
                horizontalAlignment: TextInput.AlignRight
                Accessible.name: "جست‌وجو"
            }
            SelectField {
                id: filterChoice

                objectName: "gamesFilter"
                Layout.preferredWidth: 128
                model: ["همه", "علاقه‌مندی‌ها", "نصب‌شده‌ها"]
                Accessible.name: "فیلتر " + displayText
            }
            Action {
                objectName: "gamesAdd"
                primaryAction: true
                text: page.applications ? "+ افزودن برنامه" : "+ افزودن بازی"
                onClicked: page.addEntry()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            GamesSidePanel {
                Layout.fillWidth: false
                Layout.preferredWidth: 175
                Layout.fillHeight: true
                entries: page.selectedEntries
                onLaunchFileRequested: id => page.chooseLaunchFile(id, false)
            }
            GamesLibrary {
                Layout.fillWidth: true
                // Its width comes from the row alone: the tiles' width follows it.
                Layout.preferredWidth: 0
                Layout.fillHeight: false
                Layout.alignment: Qt.AlignTop
                results: page.results
                selected: page.vm.selected
                favorites: page.vm.favorites
                onTileClicked: entry => page.tileClicked(entry)
            }
        }
    }

    // The two dialogs are made on first use, not with the page, and so are their types: most
    // visits choose no file and add nothing, and the first file dialog loads the dialogs module.
    Loader {
        id: launchFilePicker

        active: false
        source: "GamesLaunchFilePicker.qml"
    }

    Connections {
        target: launchFilePicker.item

        function onAccepted() {
            const picker = launchFilePicker.item as GamesLaunchFilePicker;
            page.bindLaunchFile(picker.entryId, picker.selectedFile, picker.selectAfterwards);
        }
    }

    Loader {
        id: addDialog

        active: false
        source: "GamesAddDialog.qml"
    }

    Binding {
        target: addDialog.item
        property: "host"
        value: page.Window.window
    }

    Binding {
        target: addDialog.item
        property: "applications"
        value: page.applications
    }
}
