import QtQuick
import QtQuick.Window
import QtWebEngine

// The window of WebViewWindow: one web view filling it. The C++ handle (host)
// answers prompts, receives posted messages and is told of every new address.
Window {
    id: win

    property QtObject host
    property alias profile: view.profile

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

    onClosing: if (host) host.windowClosed()

    // The keyboard closes the window too (Escape, where wanted, comes from the
    // page: only when the page itself has not used the key).
    Shortcut {
        // Ctrl+W, and the platform's own close key (Ctrl+W again on some).
        sequences: [StandardKey.Close, "Ctrl+W"]
        onActivated: win.close()
        onActivatedAmbiguously: win.close()
    }

    WebEngineView {
        id: view
        objectName: "webView"
        anchors.fill: parent
        focus: true
        Accessible.name: win.title
        // Book and payment pages stay on the web: a custom scheme, mailto:,
        // file: or data: is neither loaded here nor handed to the desktop,
        // whose handlers for such schemes can run programs.
        settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
        onNavigationRequested: request => {
            const scheme = request.url.toString().split(":")[0].toLowerCase()
            if (scheme !== "https" && scheme !== "http" && scheme !== "about")
                request.action = WebEngineNavigationRequest.IgnoreRequest
        }

        onJavaScriptDialogRequested: request => {
            if (request.type === JavaScriptDialogRequest.DialogTypePrompt && win.host && win.host.hasPromptHandler()) {
                request.accepted = true
                request.dialogAccept(win.host.answerPrompt(request.message, request.defaultText))
            }
        }
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceId) => {
            if (win.host)
                win.host.consoleMessage(message)
        }
        onUrlChanged: if (win.host) win.host.urlChanged(url.toString())
        onLoadingChanged: loadingInfo => {
            if (!win.host)
                return
            if (loadingInfo.status === WebEngineView.LoadStartedStatus)
                win.host.loadStarted(loadingInfo.url.toString())
            else
                win.host.pageLoaded(loadingInfo.status === WebEngineView.LoadSucceededStatus)
        }
    }
}
