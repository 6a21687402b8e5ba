import QtQuick
import QtQuick.Window
import QtWebEngine
import Ruvo

// The window of WebViewWindow: one web view filling it. The C++ handle (host)
// decides where its page may go, answers prompts, receives posted messages and
// is told of every new address.
Window {
    id: win

    property WebViewWindowHost host
    property alias profile: view.profile
    // Why the page could not be loaded; empty while it is fine.
    property string failure
    property url failedUrl
    property bool retriesBySelf
    // Dialogs are counted, and stopped, per site of the page that opens them.
    property string dialogSite
    property int dialogsOfThisSite
    property bool dialogsStopped
    // Read by the host: whether a press is the user's on the page, not on
    // the client's own dialog or error page, nor on the address bar above it.
    readonly property bool pageTakesInput: !pageDialog.opened && !outsideDialog.opened && win.failure === ""
    // The page fills the window above the payment window's bar, so that its
    // origin is the window's: the engine reports the page's accessible
    // places from the window's corner, and a bar above would shift them all.
    readonly property real pageBottom: view.height
    // The page's zoom, set by the host (the keys, Ctrl+wheel, the book's own).
    property real zoom: 1
    // What full screen goes back to.
    property int visibilityBeforeFullScreen: Window.Windowed

    visible: false
    color: "white"

    function addDocumentScript(name, source) {
        const script = WebEngine.script()
        script.name = name
        script.sourceCode = source
        script.injectionPoint = WebEngineScript.DocumentCreation
        script.worldId = WebEngineScript.MainWorld
        view.userScripts.insert(script)
    }
    function launch(address) {
        view.url = address
        win.visible = true
        win.raise()
        win.requestActivate()
    }
    function runScript(source, token) {
        view.runJavaScript(source, function (result) {
            if (win.host)
                win.host.scriptResult(token, result)
        })
    }
    function retry() {
        // The error page stays up until the page has come.
        retryTimer.stop()
        view.url = win.failedUrl
    }
    // Says the new zoom for a moment, to the eye and to screen readers.
    function showZoom() {
        zoomNotice.visible = true
        zoomNoticeTimer.restart()
        Accessibility.announce(zoomNotice)
    }
    function toggleFullScreen() {
        if (win.visibility === Window.FullScreen) {
            win.visibility = win.visibilityBeforeFullScreen
            return
        }
        win.visibilityBeforeFullScreen = win.visibility === Window.Maximized ? Window.Maximized : Window.Windowed
        win.showFullScreen()
    }
    function showRefusal(text) {
        refusalText.text = text || "لم يُفتح الرابط: هذه النافذة لا تفتح هذا العنوان."
        refusal.visible = true
        refusalTimer.restart()
        Accessibility.announce(refusal)
    }
    // Why a load failed, in the user's words; empty when it is no failure
    // (a navigation stopped or refused on purpose).
    function failureOf(info) {
        const aborted = -3
        if (info.status === WebEngineView.LoadFailedStatus && info.errorCode === aborted)
            return ""
        switch (info.errorDomain) {
        case WebEngineLoadingInfo.CertificateErrorDomain:
            return "تعذر التحقق من هوية الخادم، فلم تُفتح الصفحة حفاظا على أمانك. تأكد من تاريخ جهازك ووقته، أو حاول من شبكة أخرى."
        case WebEngineLoadingInfo.HttpErrorDomain:
        case WebEngineLoadingInfo.HttpStatusCodeDomain:
            if (info.errorCode === 404 || info.errorCode === 410)
                return "لم يُعثر على هذه الصفحة على الخادم."
            if (info.errorCode === 401 || info.errorCode === 403)
                return "رفض الخادم فتح هذه الصفحة."
            if (info.errorCode >= 500)
                return "الخادم لا يستطيع عرض هذه الصفحة الآن. سنحاول مرة أخرى تلقائيا."
            return info.errorCode >= 400 ? "رفض الخادم فتح هذه الصفحة." : ""
        case WebEngineLoadingInfo.ConnectionErrorDomain:
        case WebEngineLoadingInfo.DnsErrorDomain:
            return "لا يوجد اتصال بالخادم. تحقق من اتصالك بالإنترنت، وستُحمَّل الصفحة تلقائيا عند عودة الاتصال."
        default:
            return info.status === WebEngineView.LoadFailedStatus ? "تعذر تحميل الصفحة." : ""
        }
    }

    onClosing: if (win.host) win.host.windowClosed()
    onZoomChanged: view.zoomFactor = win.zoom

    // The keyboard closes the window too (Escape, where wanted, comes from the
    // page: only when the page itself has not used the key).
    Shortcut {
        // Ctrl+W, and the platform's own close key (Ctrl+W again on some).
        sequences: [StandardKey.Close, "Ctrl+W"]
        onActivated: win.close()
        onActivatedAmbiguously: win.close()
    }
    // The page's zoom, as in a browser. Keypad plus and minus match too: a
    // shortcut without its match is tried again without the keypad.
    Shortcut {
        sequences: ["Ctrl++", "Ctrl+="]
        enabled: win.host !== null
        onActivated: win.host.zoomBy(1)
    }
    Shortcut {
        sequence: "Ctrl+-"
        enabled: win.host !== null
        onActivated: win.host.zoomBy(-1)
    }
    Shortcut {
        sequence: "Ctrl+0"
        enabled: win.host !== null
        onActivated: win.host.zoomBy(0)
    }
    Shortcut {
        // F11, and the platform's own full-screen key (F11 again on some).
        sequences: [StandardKey.FullScreen, "F11"]
        enabled: win.host !== null && win.host.allowsFullScreen()
        onActivated: win.toggleFullScreen()
        onActivatedAmbiguously: win.toggleFullScreen()
    }

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // It names the page on screen: the window's own error page stands
        // for the address that failed, which is not shown as secure.
        PageAddressBar {
            id: addressBar
            objectName: "pageAddressBar"
            anchors.bottom: parent.bottom
            width: parent.width
            visible: win.host !== null && win.host.showsAddress()
            height: visible ? implicitHeight : 0
            host: !win.host ? "" : win.host.displayHost(win.failure !== "" ? win.failedUrl : view.url)
            secure: win.host !== null && win.failure === "" && win.host.isSecure(view.url)
        }

        WebEngineView {
            id: view
            objectName: "webView"
            anchors.top: parent.top
            anchors.bottom: addressBar.top
            width: parent.width
            focus: true
            Accessible.name: win.title
            // Pages stay on the web: a custom scheme, mailto:, file: or data: is
            // neither loaded here nor handed to the desktop, whose handlers for
            // such schemes can run programs.
            settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
            // The window's own error page says what went wrong, in Arabic.
            settings.errorPageEnabled: false

            onNavigationRequested: request => {
                if (!win.host) {
                    request.reject()
                    return
                }
                const type = request.navigationType
                const verdict = win.host.navigationVerdict(request.url, view.url,
                    type === WebEngineNavigationRequest.LinkClickedNavigation
                        || type === WebEngineNavigationRequest.FormSubmittedNavigation,
                    type === WebEngineNavigationRequest.RedirectNavigation,
                    type === WebEngineNavigationRequest.BackForwardNavigation
                        || type === WebEngineNavigationRequest.ReloadNavigation,
                    request.isMainFrame)
                if (verdict === WebViewWindowHost.Allow)
                    return
                request.reject()
                if (verdict === WebViewWindowHost.Refused && request.isMainFrame)
                    win.showRefusal()
            }
            onNewWindowRequested: request => {
                const verdict = win.host ? win.host.newWindowVerdict(request.requestedUrl, view.url,
                                                                     request.userInitiated)
                                         : WebViewWindowHost.Refused
                if (verdict === WebViewWindowHost.Allow)
                    view.url = request.requestedUrl
                else if (verdict === WebViewWindowHost.Refused)
                    win.showRefusal()
            }
            // A certificate the system does not trust is refused, unless it is
            // the one the settings name (the demo service's own).
            onCertificateError: error => {
                if (win.host && win.host.acceptsCertificate(error))
                    error.acceptCertificate()
                else
                    error.rejectCertificate()
            }

            onJavaScriptDialogRequested: request => {
                request.accepted = true
                if (request.type === JavaScriptDialogRequest.DialogTypePrompt && win.host && win.host.hasPromptHandler()) {
                    request.dialogAccept(win.host.answerPrompt(request.message, request.defaultText))
                    return
                }
                const site = win.host ? win.host.displayHost(request.securityOrigin) : ""
                if ((win.dialogsStopped && site === win.dialogSite) || pageDialog.request !== null) {
                    // The user stopped them: an alert is taken as read, a question as declined.
                    if (request.type === JavaScriptDialogRequest.DialogTypeAlert
                            || request.type === JavaScriptDialogRequest.DialogTypeBeforeUnload)
                        request.dialogAccept()
                    else
                        request.dialogReject()
                    return
                }
                if (site !== win.dialogSite) {
                    win.dialogSite = site
                    win.dialogsOfThisSite = 0
                    win.dialogsStopped = false
                }
                win.dialogsOfThisSite += 1
                pageDialog.ask(request, site, win.dialogsOfThisSite >= 3)
            }
            onJavaScriptConsoleMessage: (level, message, lineNumber, sourceId) => {
                if (!win.host)
                    return
                // The engine stops a link to file: or to a scheme no program
                // should handle without asking; it says so only here.
                if (level === WebEngineView.ErrorMessageLevel && win.host.isRefusedSchemeMessage(message)) {
                    win.showRefusal()
                    return
                }
                win.host.consoleMessage(message)
            }
            onUrlChanged: if (win.host) win.host.urlChanged(url.toString())
            onRenderProcessTerminated: pageDialog.dismiss()
            onLoadingChanged: loadingInfo => {
                if (loadingInfo.status === WebEngineView.LoadStartedStatus) {
                    pageDialog.dismiss() // the page that asked is going
                } else if (!loadingInfo.isErrorPage) {
                    const why = win.failureOf(loadingInfo)
                    if (why !== "") {
                        win.failedUrl = loadingInfo.url
                        win.failure = why
                        win.retriesBySelf = loadingInfo.errorDomain === WebEngineLoadingInfo.ConnectionErrorDomain
                            || loadingInfo.errorDomain === WebEngineLoadingInfo.DnsErrorDomain
                            || loadingInfo.errorCode >= 500
                        if (win.retriesBySelf)
                            retryTimer.start()
                    } else if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
                        win.failure = ""
                        retryTimer.interval = 2000
                    }
                }
                if (!win.host || loadingInfo.isErrorPage)
                    return
                if (loadingInfo.status === WebEngineView.LoadStartedStatus)
                    win.host.loadStarted(loadingInfo.url.toString())
                else
                    win.host.pageLoaded(loadingInfo.status === WebEngineView.LoadSucceededStatus && win.failure === "")
            }
        }

        PageErrorView {
            objectName: "pageError"
            anchors.fill: view
            visible: win.failure !== ""
            title: win.host ? win.host.errorTitle() : ""
            reason: win.failure
            onRetry: win.retry()
        }

        // A link the window would not open says so for a moment.
        Rectangle {
            id: refusal
            objectName: "navigationRefused"
            visible: false
            anchors.bottom: view.bottom
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 32, refusalText.implicitWidth + 40)
            height: refusalText.implicitHeight + 20
            radius: 8
            color: "#323232"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: refusalText.text
            Text {
                id: refusalText
                anchors.centerIn: parent
                width: parent.width - 40
                objectName: "navigationRefusedText"
                text: "لم يُفتح الرابط: هذه النافذة لا تفتح هذا العنوان."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                color: "white"
            }
            Timer {
                id: refusalTimer
                interval: 5000
                onTriggered: refusal.visible = false
            }
        }

        // The zoom just chosen, for a moment.
        Rectangle {
            id: zoomNotice
            objectName: "zoomNotice"
            visible: false
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            width: zoomText.implicitWidth + 32
            height: zoomText.implicitHeight + 12
            radius: height / 2
            color: "#323232"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: "التكبير " + zoomText.text
            Text {
                id: zoomText
                objectName: "zoomText"
                anchors.centerIn: parent
                text: Math.round(win.zoom * 100) + " %"
                textFormat: Text.PlainText
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
                color: "white"
                Accessible.ignored: true
            }
            Timer {
                id: zoomNoticeTimer
                interval: 1500
                onTriggered: zoomNotice.visible = false
            }
        }

        PageDialog {
            id: pageDialog
            onStopRequested: win.dialogsStopped = true
            onCloseWindowRequested: win.close()
        }

        OutsideLinkDialog {
            id: outsideDialog
            onAnswer: open => {
                if (win.host)
                    win.host.answerOutsideOpen(open)
            }
            onCloseWindowRequested: win.close()
        }
        Connections {
            target: win.host
            function onOutsideOpenRequested(host, address) {
                outsideDialog.ask(host, address)
            }
        }
        // Nothing from a page is saved on the computer: a download is stopped
        // as soon as the engine offers it, and the user is told.
        Connections {
            target: view.profile
            function onDownloadRequested(download) {
                if (download.view !== undefined && download.view !== view)
                    return // another window of the same profile
                download.cancel()
                if (win.host)
                    win.host.downloadRefused(download.url)
                win.showRefusal("لا تُحفظ التنزيلات من صفحات الكتب على هذا الجهاز.")
            }
        }
    }

    // While the connection is down the page tries again by itself, less and
    // less often, so it is back soon after the connection is.
    Timer {
        id: retryTimer
        interval: 2000
        onTriggered: {
            if (win.failure === "" || !win.retriesBySelf)
                return
            interval = Math.min(interval * 2, 30000)
            win.retry()
        }
    }
}
