#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "platform/WebSocket.h"

namespace evolve {

struct HttpRequest;
struct Picture;
struct PictureJob;

// The promotion channel: one WebSocket connection per life of the component; the server
// pushes one message naming another game, its picture and its address. The panel shows it to
// players with more than 300 s of stored play time, which this component also keeps.
class SocketHandler : public Component {
    EVOLVE_COMPONENT(SocketHandler)
public:
    static constexpr int kMinPlaySeconds = 300;  // the panel shows above this
    // The panel draws at most this much of the promoted game's name: its width fits some
    // thirty, and a long name from the server would cost memory and time to draw.
    static constexpr size_t kMaxDrawnNameCharacters = 48;

    std::unique_ptr<WebSocketConnection> ws;
    float timeInGame = 0;  // game time at the last focus gain
    ObjectRef adContainer;
    ObjectRef adGameName;
    ObjectRef imageToDisplay;  // a RawImage
    bool showAd = false;
    bool oneTimer = false;
    bool startCorout = false;

    // The last promotion received; they outlive the component.
    static inline std::string gameName;
    static inline std::string gameUrl;
    static inline std::string gameImageUrl;
    static inline int32_t adId = -1;

    SocketHandler() = default;
    // A copy has no connection of its own.
    SocketHandler(const SocketHandler& other);
    SocketHandler& operator=(const SocketHandler&) = delete;  // never set to another's values

    void OnCreate() override;
    void OnFrame() override;
    void OnFocus(bool focused) override;
    void OnDestroy() override;

    void ShowAd(std::string_view message);
    // Bound to the panel's yes button.
    void OnYesClicked();

    void OnOpenHandler();
    void OnMessageHandler(const std::string& message);
    void OnCloseHandler(const std::string& reason);
    void OnErrorHandler(const std::string& error);

    // The cache file of a promotion under the data folder; empty when the name may not be
    // used as a file name.
    static std::string CachePath(const std::string& dataDir, const std::string& name, int32_t id);
    // The same inside the data folder: "name/name_id.png" (empty for a name that cannot be one).
    static std::string CacheName(const std::string& name, int32_t id);

private:
    Routine loadBgImage(ObjectRef target, std::string name);
    Routine SaveTexture(std::shared_ptr<Picture> texture, std::string imgName, int32_t imgId);
    void Display(const ObjectRef& target, const Picture& picture);

    std::shared_ptr<HttpRequest> download_;
    std::shared_ptr<PictureJob> job_;
    std::shared_ptr<PictureJob> save_;
};

}  // namespace evolve
