#include "update_check.h"

#include "host_support.h"
#include "max_linker.h"
#include "plugin_state.h"
#include "web_services.h"

#include "vexo_plugin.h"

#include <QDesktopServices>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>
#include <future>
#include <limits>
#include <memory>

#include <pthread.h>

namespace maxlinker {

namespace {

constexpr char kUpdatePath[] = "/weave-api/upgrade/pluginUpdateAvailable";
// The longest answer read; the service's answer is a few hundred bytes.
constexpr size_t kUpdateAnswerLimit = 64 * 1024;

UrlOpener& urlOpener() {
    UrlOpener& opener = PluginState::Get().urlOpener;
    if (!opener)
        opener = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

// "code" as the service may send it: a boolean (true counts as 1) or a number truncated toward zero. A number that
// cannot be truncated into a long long (beyond its range, or not finite) is no code.
bool readCode(const nlohmann::json& code, long long& out) {
    if (code.is_boolean()) {
        out = code.get<bool>() ? 1 : 0;
    } else if (code.is_number_integer()) {
        out = code.get<long long>();
    } else if (code.is_number_unsigned()) {
        const unsigned long long value = code.get<unsigned long long>();
        if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return false;
        out = static_cast<long long>(value);
    } else if (code.is_number_float()) {
        // -2^63 <= value < 2^63 after truncation, both bounds exact in a double.
        const double value = std::trunc(code.get<double>());
        if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
            return false;
        out = static_cast<long long>(value);
    } else {
        return false;
    }
    return true;
}

} // namespace

UpdateInfo* UpdateInfo::Instance() {
    PluginState& state = PluginState::Get();
    std::lock_guard<std::recursive_mutex> lock(state.creation);
    if (!state.updateInfo)
        state.updateInfo = std::make_unique<UpdateInfo>();
    return state.updateInfo.get();
}

UpdateRequestLimits& GetUpdateRequestLimits() {
    return PluginState::Get().updateLimits;
}

void SetUrlOpener(UrlOpener opener) {
    urlOpener() = std::move(opener);
}

bool CheckPluginUpdate(UpdateInfo* info) {
    char clientId[33] = {};
    VexoGetCid(clientId, sizeof clientId);
    clientId[sizeof clientId - 1] = '\0';
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"8", "pluginType"}, {kPluginVersion, "version"}, {clientId, "cid"}};
    PostJsonRequest(
        GetWebServices().updateServiceBase + kUpdatePath,
        [info](const HttpResponse& response) { ParseUpdateResponse(info, response); }, pairs);
    return true;
}

void PostJsonRequest(const std::string& url, const std::function<void(const HttpResponse&)>& callback,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
    const UpdateRequestLimits limits = GetUpdateRequestLimits();
    const std::string caFile = GetWebServices().caFile;
    const std::shared_ptr<CertificateStore> certificates = GetWebServices().certificates;
    // Everything runs on the worker, so a text that is not UTF-8 (dump throws for it) or a failed parse stays in
    // the task; get() rethrows nothing that the start-up has to handle. The request's bounds cover the name
    // lookup, and the answer it keeps is small enough to be read in no time, so the wait ends by the total
    // time-out.
    auto task = std::async(std::launch::async, [url, callback, pairs, limits, caFile, certificates] {
        pthread_setname_np(pthread_self(), "vexo-update");
        BlockBrokenPipeSignal();
        try {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [value, name] : pairs)
                object[name] = value;
            HttpClient http(certificates);
            HttpPost post;
            post.url = url;
            post.contentType = "application/json";
            post.body = object.dump();
            post.connectTimeout = std::chrono::milliseconds(limits.connectTimeoutMs);
            post.totalTimeout = std::chrono::milliseconds(limits.totalTimeoutMs);
            post.caFile = caFile;
            post.answerLimit = kUpdateAnswerLimit;
            const HttpResponse response = http.Post(post);
            callback(response);
        } catch (...) {
        }
    });
    task.get();
}

void ParseUpdateResponse(UpdateInfo* info, const HttpResponse& response) {
    // An HTTP error page, a redirection or an answer cut off is a failed request, whatever its body says.
    if (response.transferError != 0 || response.status < 200 || response.status > 299)
        return;
    const nlohmann::json answer = nlohmann::json::parse(response.text, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        return;
    const auto code = answer.find("code");
    long long codeValue = 1;
    if (code == answer.end() || !readCode(*code, codeValue) || codeValue != 0)
        return;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        return;
    const auto canUpgrade = data->find("canUpgrade");
    if (canUpgrade == data->end() || !canUpgrade->is_boolean() || !canUpgrade->get<bool>())
        return;
    const auto address = data->find("address");
    const auto latestVersion = data->find("latestVersion");
    const auto updateLogUrl = data->find("updateLogUrl");
    if (address == data->end() || !address->is_string() || latestVersion == data->end() || !latestVersion->is_string())
        return;
    if (updateLogUrl != data->end() && !updateLogUrl->is_string())
        return;
    info->address = address->get<std::string>();
    info->latestVersion = latestVersion->get<std::string>();
    info->updateLogUrl = updateLogUrl == data->end() ? std::string() : updateLogUrl->get<std::string>();
    info->hasUpdate.store(true);
}

bool IsOpenableDownloadAddress(const std::string& address) {
    const QUrl url(QString::fromUtf8(address.c_str()), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenUpdateDownload(UpdateInfo* info, std::string address) {
    ReportEvent("P_3dmaxtandem_update_download",
                {{"current_version", kPluginVersion}, {"latest_version", info->latestVersion}});
    if (IsOpenableDownloadAddress(address))
        urlOpener()(QString::fromUtf8(address.c_str()));
    return true;
}

void OnUpdatePlugin() {
    UpdateInfo* info = UpdateInfo::Instance();
    if (info->hasUpdate.load())
        OpenUpdateDownload(info, info->address);
}

} // namespace maxlinker
