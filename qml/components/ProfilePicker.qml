import QtQuick
import QtQuick.Layouts
import "../theme"

// The choice of region, data centre and route. It only reads the model; a choice selects
// the first server listed for it.
GridLayout {
    id: picker

    property bool offerTest: false
    property bool regionOnly: false

    readonly property var vm: provider.model
    readonly property var current: vm.gateway
    readonly property var servers: vm.servers
    readonly property var regions: firstOfEach(servers, "region")
    readonly property var centres: firstOfEach(servers.filter(server => server.region === current.region), "node")
    // A route may come without a name; its id stands in for it.
    readonly property var routes: servers.filter(server => server.node === current.node)
                                         .map(server => ({ "id": server.id, "label": server.routeName || server.id }))

    signal testRequested()

    function firstOfEach(list, key) {
        const seen = [];
        return list.filter(entry => {
            if (seen.indexOf(entry[key]) >= 0)
                return false;
            seen.push(entry[key]);
            return true;
        });
    }

    function indexWhere(list, key, value) {
        return value === undefined ? -1 : list.findIndex(entry => entry[key] === value);
    }

    function caption(title, list, index, key) {
        return title + " · " + (index >= 0 ? list[index][key] : "—");
    }

    layoutDirection: Qt.RightToLeft
    columns: width >= 490 ? 3 : 1
    columnSpacing: 6
    rowSpacing: 4
    enabled: !vm.fetching && vm.state !== 1 && vm.state !== 2 && vm.state !== 3

    SelectField {
        id: regionChoice

        objectName: "regionChoice"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 130
        font.pixelSize: Theme.captionSize
        enabled: count > 0
        model: picker.regions
        textRole: "region"
        valueRole: "id"
        currentIndex: picker.indexWhere(picker.regions, "region", picker.current.region)
        displayText: picker.caption("ریجن", picker.regions, currentIndex, "region")
        onActivated: index => provider.selectServer(picker.regions[index].id)
    }

    Action {
        objectName: "regionTest"
        visible: picker.offerTest
        text: "تست پینگ"
        glyph: "speed"
        accent: true
        enabled: picker.current.region !== undefined && picker.current.region !== ""
        onClicked: picker.testRequested()
    }

    SelectField {
        objectName: "centreChoice"
        visible: !picker.regionOnly
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 130
        font.pixelSize: Theme.captionSize
        enabled: count > 0
        model: picker.centres
        textRole: "name"
        valueRole: "id"
        currentIndex: picker.indexWhere(picker.centres, "node", picker.current.node)
        displayText: picker.caption("دیتاسنتر", picker.centres, currentIndex, "name")
        onActivated: index => provider.selectServer(picker.centres[index].id)
    }

    SelectField {
        objectName: "routeChoice"
        visible: !picker.regionOnly
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredWidth: 130
        font.pixelSize: Theme.captionSize
        enabled: count > 0
        model: picker.routes
        textRole: "label"
        valueRole: "id"
        currentIndex: picker.indexWhere(picker.routes, "id", picker.vm.selectedServer)
        displayText: picker.caption("مسیر", picker.routes, currentIndex, "label")
        onActivated: index => provider.selectServer(picker.routes[index].id)
    }
}
