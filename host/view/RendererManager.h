#pragma once

class Renderer;
class RendererInterface;

// Where tools find the editor's main renderer. The editor registers it; one instance for the process.
class RendererManager final
{
public:
    static RendererManager* getInstance();

    // Null until the editor has registered one.
    RendererInterface* getMainRenderer() const;
    Renderer* mainRenderer() const { return main; }
    // Not owned; the editor clears it (null) before it destroys the renderer.
    void setMainRenderer(Renderer* renderer) { main = renderer; }

private:
    RendererManager() = default;
    Renderer* main = nullptr;
};
