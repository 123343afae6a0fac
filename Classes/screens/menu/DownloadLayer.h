// The modal download page: it dims the window, blocks every touch, turns the
// spinner and shows a message and a percentage while the shared downloader
// fetches the files into the "res/" folder of the writable directory, then
// posts "NTF_DOWNLOAD_FINISH" or "NTF_DOWNLOAD_FAILD" (no object) and removes
// itself 0.1 s later. The main menu uses it for the logged-in user's avatar.
//
// One layer at a time: the downloader, the list of URLs and the current layer
// (the one the downloader's callbacks act on) are shared by every layer, and
// a new layer stops whatever the downloader was doing.
#pragma once

#include <string>
#include <vector>

#include "engine/nodes/Label.h"
#include "engine/scene/Scene.h"

class xnDownloader;
struct xnDownloadData;

// The only mode there is: the avatar (icon) download.
constexpr int DOWNLOAD_MODE_ICON = 1;
// The percentage label's tag on the layer.
constexpr int kDownloadPercentTag = 4;

// A plain layer rather than a transparent colour layer: opacity cascades from
// a node to its children, so a transparent parent would hide the spinner and
// the labels. The dimming is a colour layer of its own, the first child.
class DownloadLayer : public engine::Layer {
public:
    // The layer, already started; null when there is nothing to download (no
    // avatar address). The caller adds it to its scene. nReserved and bFlag
    // play no part.
    static DownloadLayer* create(int nMode, int nReserved, bool bFlag);

    // The last layer created while it lives; null before and after.
    static DownloadLayer* GetCurrent() { return s_pCurrent; }
    // The one downloader every layer shares.
    static xnDownloader* GetDownloader();
    // What the last create() put in the list.
    static const std::vector<std::string>& GetUrls() { return s_vecUrls; }

    void Start();
    // The per-frame step: the percentage when the current file's size is
    // known, then the downloader's own step.
    void UpdateDownload(float fDelta);
    void SetLoadingPrograss(int nPercent);
    // Drops the downloader's earlier work and fetches the given URLs.
    void DownloadIconRes(const std::vector<std::string>& vecUrls);
    void DownloadFinish();
    void DownloadFaild();

    int GetMode() const { return m_nMode; }
    engine::LayerColor* GetBackground() const { return m_pBackground; }
    engine::Label* GetMessageLabel() const { return m_pMessageLbl; }
    engine::Node* GetSpinner() const { return m_pSpinner; }
    // Null until the first progress with a known size.
    engine::Label* GetPercentLabel() const;

protected:
    friend struct engine::Factory;
    DownloadLayer() = default;
    ~DownloadLayer() override;
    bool init() override;

private:
    void AddBackground();
    void AddMessageLabel();
    void AddSpinner();
    void RemoveSoon();
    // After the page's time limit: the download stops and fails.
    void GiveUp();
    static float PageSeconds();

    // Writes the file into "res/" when it is a picture; false, with nothing
    // written, otherwise.
    static bool SaveIcon(const xnDownloadData* pFile);
    // The downloader's callbacks; they act on the current layer.
    static void SaveIconFunc(void* pData);
    static void DownLoadIconFailFunc(void* pData);
    static void DownloadAllDoneFunc(void* pData);

    int m_nMode = DOWNLOAD_MODE_ICON;
    engine::LayerColor* m_pBackground = nullptr;
    engine::Label* m_pMessageLbl = nullptr;
    engine::Node* m_pSpinner = nullptr;

    static DownloadLayer* s_pCurrent;
    static std::vector<std::string> s_vecUrls;
};
