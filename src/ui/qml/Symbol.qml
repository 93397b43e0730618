import QtQuick

// The named symbols the panel shows ("gearshape", "bolt.fill", "checkmark" …), drawn here in one
// place so every view asks for a symbol by its name. Each is drawn in a 20 × 20 box scaled to the
// item's size and tinted with `color`; `weight` thickens the strokes.
Canvas {
    id: symbol

    property string name
    property color color: Theme.primary
    property real pointSize: 13
    property int weight: Font.Normal

    implicitWidth: Math.round(pointSize * 1.25)
    implicitHeight: implicitWidth
    antialiasing: true
    Accessible.ignored: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function lineWidth() {
        if (weight >= Font.Bold) return 2.4
        if (weight >= Font.DemiBold) return 2.0
        if (weight >= Font.Medium) return 1.7
        if (weight <= Font.Light) return 1.1
        return 1.45
    }

    function roundedRect(ctx, x, y, w, h, r) {
        ctx.moveTo(x + r, y)
        ctx.arcTo(x + w, y, x + w, y + h, r)
        ctx.arcTo(x + w, y + h, x, y + h, r)
        ctx.arcTo(x, y + h, x, y, r)
        ctx.arcTo(x, y, x + w, y, r)
        ctx.closePath()
    }

    function circle(ctx, x, y, r) {
        ctx.moveTo(x + r, y)
        ctx.arc(x, y, r, 0, Math.PI * 2, false)
    }

    function arrowHead(ctx, x, y, angle) {
        const s = 3.2
        ctx.moveTo(x + Math.cos(angle + 2.5) * s, y + Math.sin(angle + 2.5) * s)
        ctx.lineTo(x, y)
        ctx.lineTo(x + Math.cos(angle - 2.5) * s, y + Math.sin(angle - 2.5) * s)
    }

    // Draws the glyph's path(s); returns "fill" when the last path is to be filled.
    function draw(ctx, c) {
        switch (name) {
        case "checkmark":
            ctx.moveTo(4, 10.5); ctx.lineTo(8.2, 14.5); ctx.lineTo(16, 5.5)
            ctx.stroke(); return
        case "xmark":
            ctx.moveTo(5, 5); ctx.lineTo(15, 15); ctx.moveTo(15, 5); ctx.lineTo(5, 15)
            ctx.stroke(); return
        case "plus":
            ctx.moveTo(10, 3.5); ctx.lineTo(10, 16.5); ctx.moveTo(3.5, 10); ctx.lineTo(16.5, 10)
            ctx.stroke(); return
        case "chevron.down":
            ctx.moveTo(4, 7); ctx.lineTo(10, 13); ctx.lineTo(16, 7)
            ctx.stroke(); return
        case "ellipsis":
            circle(ctx, 4, 10, 1.6); circle(ctx, 10, 10, 1.6); circle(ctx, 16, 10, 1.6)
            ctx.fill(); return
        case "ellipsis.circle":
            circle(ctx, 10, 10, 8.2); ctx.stroke(); ctx.beginPath()
            circle(ctx, 6.2, 10, 1.2); circle(ctx, 10, 10, 1.2); circle(ctx, 13.8, 10, 1.2)
            ctx.fill(); return
        case "gearshape":
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                ctx.moveTo(10 + Math.cos(a) * 6, 10 + Math.sin(a) * 6)
                ctx.lineTo(10 + Math.cos(a) * 8.6, 10 + Math.sin(a) * 8.6)
            }
            circle(ctx, 10, 10, 5.6); ctx.stroke(); ctx.beginPath()
            circle(ctx, 10, 10, 2.2); ctx.stroke(); return
        case "bolt":
        case "bolt.fill":
        case "bolt.slash":
            ctx.moveTo(11.5, 1.5); ctx.lineTo(4.5, 11); ctx.lineTo(9.5, 11); ctx.lineTo(8.5, 18.5)
            ctx.lineTo(15.5, 9); ctx.lineTo(10.5, 9); ctx.closePath()
            if (name === "bolt.fill") ctx.fill(); else ctx.stroke()
            if (name === "bolt.slash") {
                ctx.beginPath(); ctx.moveTo(3, 3); ctx.lineTo(17, 17); ctx.stroke()
            }
            return
        case "arrow.clockwise":
            ctx.arc(10, 10, 6.5, -Math.PI * 0.35, Math.PI * 1.45, false); ctx.stroke()
            ctx.beginPath(); arrowHead(ctx, 10 + 6.5 * Math.cos(-Math.PI * 0.35),
                                       10 + 6.5 * Math.sin(-Math.PI * 0.35), -Math.PI * 0.85)
            ctx.stroke(); return
        case "arrow.uturn.backward":
            ctx.moveTo(4, 7); ctx.lineTo(12, 7); ctx.arc(12, 11.5, 4.5, -Math.PI / 2, Math.PI / 2, false)
            ctx.lineTo(8, 16); ctx.stroke(); ctx.beginPath(); arrowHead(ctx, 4, 7, Math.PI); ctx.stroke()
            return
        case "arrow.triangle.2.circlepath":
        case "clock.arrow.circlepath":
            ctx.arc(10, 10, 7, Math.PI * 0.1, Math.PI * 0.95, false); ctx.stroke(); ctx.beginPath()
            ctx.arc(10, 10, 7, Math.PI * 1.1, Math.PI * 1.95, false); ctx.stroke(); ctx.beginPath()
            arrowHead(ctx, 10 + 7 * Math.cos(Math.PI * 0.95), 10 + 7 * Math.sin(Math.PI * 0.95), Math.PI * 1.45)
            arrowHead(ctx, 10 + 7 * Math.cos(Math.PI * 1.95), 10 + 7 * Math.sin(Math.PI * 1.95), Math.PI * 0.45)
            if (name === "clock.arrow.circlepath") {
                ctx.moveTo(10, 6.5); ctx.lineTo(10, 10.2); ctx.lineTo(12.5, 11.6)
            }
            ctx.stroke(); return
        case "pencil":
            ctx.moveTo(4, 16); ctx.lineTo(4.8, 12.6); ctx.lineTo(13.5, 3.9); ctx.lineTo(16.1, 6.5)
            ctx.lineTo(7.4, 15.2); ctx.closePath(); ctx.moveTo(11.8, 5.6); ctx.lineTo(14.4, 8.2)
            ctx.stroke(); return
        case "trash":
            ctx.moveTo(3.5, 5.5); ctx.lineTo(16.5, 5.5); ctx.moveTo(8, 5.5); ctx.lineTo(8.5, 3.2)
            ctx.lineTo(11.5, 3.2); ctx.lineTo(12, 5.5); ctx.moveTo(5.2, 5.5); ctx.lineTo(6.2, 17)
            ctx.lineTo(13.8, 17); ctx.lineTo(14.8, 5.5); ctx.moveTo(8.5, 8.5); ctx.lineTo(8.7, 14)
            ctx.moveTo(11.5, 8.5); ctx.lineTo(11.3, 14)
            ctx.stroke(); return
        case "display":
            roundedRect(ctx, 2.5, 3.5, 15, 10, 1.5); ctx.moveTo(10, 13.5); ctx.lineTo(10, 16.5)
            ctx.moveTo(6.5, 16.5); ctx.lineTo(13.5, 16.5); ctx.stroke(); return
        case "macbook":
            roundedRect(ctx, 4, 4.5, 12, 8.5, 1.2); ctx.moveTo(1.5, 15.5); ctx.lineTo(18.5, 15.5)
            ctx.stroke(); return
        case "rectangle.on.rectangle":
            roundedRect(ctx, 6, 3.5, 11.5, 8.5, 1.5); ctx.moveTo(3.5, 7); ctx.lineTo(3.5, 14.5)
            ctx.lineTo(13, 14.5); ctx.stroke(); return
        case "rectangle.split.2x1":
            roundedRect(ctx, 2.5, 4.5, 15, 11, 1.8); ctx.moveTo(10, 4.5); ctx.lineTo(10, 15.5)
            ctx.stroke(); return
        case "rectangle.3.group":
            roundedRect(ctx, 2.5, 3.5, 7, 13, 1.5); roundedRect(ctx, 11, 3.5, 6.5, 5.8, 1.5)
            roundedRect(ctx, 11, 10.7, 6.5, 5.8, 1.5); ctx.stroke(); return
        case "rectangle.dashed":
            ctx.setLineDash ? ctx.setLineDash([2, 1.6]) : undefined
            roundedRect(ctx, 3, 5, 14, 10, 1.5); ctx.stroke(); return
        case "hand.raised.fill":
            roundedRect(ctx, 5, 5, 2.4, 8, 1.2); roundedRect(ctx, 7.9, 2.8, 2.4, 10, 1.2)
            roundedRect(ctx, 10.8, 3.6, 2.4, 9.4, 1.2); roundedRect(ctx, 13.6, 5.4, 2.3, 8, 1.15)
            roundedRect(ctx, 5, 9.5, 10.9, 8.5, 3.5); ctx.fill(); return
        case "exclamationmark.triangle.fill":
            ctx.moveTo(10, 2); ctx.lineTo(18.5, 17.5); ctx.lineTo(1.5, 17.5); ctx.closePath()
            ctx.fill(); ctx.beginPath(); ctx.strokeStyle = "white"
            ctx.moveTo(10, 7.5); ctx.lineTo(10, 12); ctx.moveTo(10, 14.4); ctx.lineTo(10, 14.9)
            ctx.stroke(); return
        case "checkmark.circle.fill":
        case "xmark.circle.fill":
        case "info.circle.fill":
            circle(ctx, 10, 10, 8.5); ctx.fill(); ctx.beginPath(); ctx.strokeStyle = "white"
            if (name === "checkmark.circle.fill") {
                ctx.moveTo(6, 10.3); ctx.lineTo(8.8, 13); ctx.lineTo(14, 7.2)
            } else if (name === "xmark.circle.fill") {
                ctx.moveTo(7, 7); ctx.lineTo(13, 13); ctx.moveTo(13, 7); ctx.lineTo(7, 13)
            } else {
                ctx.moveTo(10, 9); ctx.lineTo(10, 14.5); ctx.moveTo(10, 5.8); ctx.lineTo(10, 6.3)
            }
            ctx.stroke(); return
        case "circle":
            circle(ctx, 10, 10, 8); ctx.stroke(); return
        case "info.circle":
        case "questionmark.circle":
        case "arrow.down.circle":
            circle(ctx, 10, 10, 8); ctx.stroke(); ctx.beginPath()
            if (name === "info.circle") {
                ctx.moveTo(10, 9); ctx.lineTo(10, 14.5); ctx.moveTo(10, 5.8); ctx.lineTo(10, 6.3)
            } else if (name === "questionmark.circle") {
                ctx.arc(10, 8, 2.6, Math.PI, Math.PI * 2.4, false); ctx.lineTo(10, 11.8)
                ctx.moveTo(10, 14.2); ctx.lineTo(10, 14.7)
            } else {
                ctx.moveTo(10, 5.5); ctx.lineTo(10, 14); arrowHead(ctx, 10, 14, Math.PI / 2)
            }
            ctx.stroke(); return
        case "arrow.up.right":
            ctx.moveTo(5, 15); ctx.lineTo(15, 5); ctx.moveTo(8, 5); ctx.lineTo(15, 5)
            ctx.lineTo(15, 12); ctx.stroke(); return
        case "macwindow":
            roundedRect(ctx, 2.5, 3.5, 15, 13, 2); ctx.moveTo(2.5, 7.5); ctx.lineTo(17.5, 7.5)
            ctx.stroke(); return
        case "power":
            ctx.arc(10, 10.5, 6.5, -Math.PI * 0.3, Math.PI * 1.3, false); ctx.moveTo(10, 2.5)
            ctx.lineTo(10, 9.5); ctx.stroke(); return
        case "moon.zzz.fill":
            ctx.arc(9, 11, 6.5, Math.PI * 0.1, Math.PI * 1.6, false)
            ctx.arc(12, 8, 4.8, Math.PI * 1.3, Math.PI * 0.3, true); ctx.fill(); ctx.beginPath()
            ctx.moveTo(13, 2.5); ctx.lineTo(17, 2.5); ctx.lineTo(13, 6.5); ctx.lineTo(17, 6.5)
            ctx.stroke(); return
        case "bell.fill":
            ctx.moveTo(10, 2.5); ctx.bezierCurveTo(5.5, 2.5, 5, 6.5, 5, 9.5); ctx.lineTo(3.5, 14.5)
            ctx.lineTo(16.5, 14.5); ctx.lineTo(15, 9.5); ctx.bezierCurveTo(15, 6.5, 14.5, 2.5, 10, 2.5)
            ctx.fill(); ctx.beginPath(); circle(ctx, 10, 16.2, 1.8); ctx.fill(); return
        case "hand.raised":
            roundedRect(ctx, 5, 5, 2.4, 8, 1.2); roundedRect(ctx, 7.9, 2.8, 2.4, 10, 1.2)
            roundedRect(ctx, 10.8, 3.6, 2.4, 9.4, 1.2); roundedRect(ctx, 13.6, 5.4, 2.3, 8, 1.15)
            roundedRect(ctx, 5, 9.5, 10.9, 8.5, 3.5); ctx.stroke(); return
        case "internaldrive":
            roundedRect(ctx, 2.5, 6, 15, 8, 2); ctx.moveTo(2.5, 10.5); ctx.lineTo(17.5, 10.5)
            ctx.stroke(); ctx.beginPath(); circle(ctx, 14.5, 12.3, 0.8); ctx.fill(); return
        case "BrandLogo":
            // The application's mark: three window tiles settled into a layout.
            ctx.fillStyle = Theme.accent
            roundedRect(ctx, 1.5, 2, 9, 16, 2.4); ctx.fill(); ctx.beginPath()
            ctx.fillStyle = Theme.withOpacity(Theme.accent, 0.6)
            roundedRect(ctx, 11.5, 2, 7, 7.5, 2.2); roundedRect(ctx, 11.5, 10.5, 7, 7.5, 2.2)
            ctx.fill(); return
        default:
            // An unknown name draws nothing, like a missing image resource.
            return
        }
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (width <= 0 || height <= 0)
            return
        const side = Math.min(width, height)
        ctx.translate((width - side) / 2, (height - side) / 2)
        ctx.scale(side / 20, side / 20)
        ctx.lineWidth = lineWidth()
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.strokeStyle = symbol.color
        ctx.fillStyle = symbol.color
        ctx.beginPath()
        draw(ctx, symbol.color)
    }
}
