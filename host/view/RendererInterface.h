#pragma once

class FrameBuffer;
class QWidget;

// What tools ask of the editor's renderer: its frame buffer for picking, its view widget for previews, and
// state requests.
class RendererInterface
{
public:
    // Makes the frame buffer match the scene at once (before a pick): a frame is drawn unless the last one
    // still shows the scene.
    static constexpr int renderNowState = 6;
    // Redraws the view, clearing every preview and marker a tool drew on it.
    static constexpr int redrawState = 10;

    virtual ~RendererInterface() = default;

    virtual bool hasFrameBuffer() const = 0;
    // The view; tools draw previews on the image it shows (RendererWidget::canvas). Null for a renderer
    // without a view.
    virtual QWidget* getRendererWidget() = 0;
    // Owned by the renderer; answers from the last frame.
    virtual FrameBuffer* getFrameBuffer() = 0;
    // renderNowState or redrawState with on true; other requests do nothing.
    virtual void setRendererState(int state, bool on) = 0;
};
