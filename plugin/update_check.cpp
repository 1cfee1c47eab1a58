#include "update_check.h"

#include "max_linker.h"
#include "sidekit_analytics.h"
#include "web_services.h"

#include "vexo_plugin.h"

#include <QDesktopServices>
#include <QUrl>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <future>
#include <memory>

namespace {

constexpr char kUpdatePath[] = "/weave-api/upgrade/pluginUpdateAvailable";

UrlOpener& urlOpener() {
    static UrlOpener opener = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

size_t appendToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One POST through libcurl's easy interface; the handle and the header list are released on every path.
HttpResponse postJson(const std::string& url, const std::string& body) {
    HttpResponse response;
    const UpdateRequestLimits limits = GetUpdateRequestLimits();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.transferError = CURLE_FAILED_INIT;
        return response;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "content-type: application/json"), curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.text);
    response.transferError = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

// "code" as the service may send it: an integer, an unsigned or floating-point number (truncated) or a boolean.
bool readCode(const nlohmann::json& code, long long& out) {
    if (code.is_boolean())
        out = code.get<bool>() ? 1 : 0;
    else if (code.is_number_integer())
        out = code.get<long long>() == 0 ? 0 : 1;
    else if (code.is_number_unsigned())
        out = code.get<unsigned long long>() == 0 ? 0 : 1;
    else if (code.is_number_float())
        out = static_cast<long long>(code.get<double>()) == 0 ? 0 : 1;
    else
        return false;
    return true;
}

} // namespace

UpdateInfo* UpdateInfo::Instance() {
    static UpdateInfo* info = new UpdateInfo;
    return info;
}

UpdateRequestLimits& GetUpdateRequestLimits() {
    static UpdateRequestLimits limits;
    return limits;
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
    // Everything runs on the worker, so a text that is not UTF-8 (dump throws for it) or a failed parse stays in
    // the task; get() rethrows nothing that the start-up has to handle.
    auto task = std::async(std::launch::async, [url, callback, pairs] {
        try {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [value, name] : pairs)
                object[name] = value;
            const HttpResponse response = postJson(url, object.dump());
            callback(response);
        } catch (...) {
        }
    });
    task.get();
}

void ParseUpdateResponse(UpdateInfo* info, const HttpResponse& response) {
    if (response.transferError != 0)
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
    InitSidekitAnalytics();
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
