#include "services/ApiService.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TextEncoding.h"
#include "resources/Texts.h"
#include "services/AccessTokenResponse.h"
#include "services/AppSecrets.h"

namespace Tessrin::IOS {
namespace {

// The contents of a JSON string literal (without the quotes); invalid UTF-8 is replaced, not thrown.
std::string JsonStringContents(const std::string& value) {
    const std::string quoted =
        nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

Platform::HttpClient RegistrationClient(const std::string& token) {
    Platform::HttpClient client;
    client.SetHeader("Content-Type", Texts::ApiContentType);
    client.SetHeader("Authorization", Texts::AuthorizationPrefix + token);
    return client;
}

}  // namespace

void ApiService::InstallCertificateValidation() {
    Platform::HttpClient::SetServerCertificateValidationCallback(&ApiService::ValidateServerCertificate);
}

Platform::Task<std::string> ApiService::GetStringAsync(const std::string& url) {
    std::string body;
    try {
        const Platform::HttpClient client;
        body = co_await client.GetStringAsync(url);
    } catch (...) {
        body.clear();
    }
    co_return body;
}

std::string ApiService::GetToken(const std::string& baseUrl) {
    try {
        Platform::HttpClient client;
        client.SetHeader("Content-Type", Texts::TokenRequestContentType);
        InstallCertificateValidation();
        const std::string reply = client.UploadString(baseUrl + Texts::TokenPath, "POST",
                                                      AppSecrets::Get(AppSecrets::kTokenRequestBody));
        const auto json = nlohmann::json::parse(reply);
        const auto member = json.find(Texts::TokenJsonKey);
        if (member == json.end() || !member->is_string()) {
            return "";
        }
        return member->get<std::string>();
    } catch (...) {
        return "";
    }
}

Platform::Task<std::string> ApiService::SendRegistrationAsync(
    const std::string& baseUrl, PushRegistration& registration,
    std::shared_ptr<RegistrationCallback> callback) {
    const std::string token = GetToken(baseUrl);
    if (token.empty()) {
        return Platform::Task<std::string>::FromResult("");
    }
    try {
        if (registration.UserValue.value_or("").empty()) {
            registration.UserValue = Texts::DefaultRegistrationValue;
        }
        const auto client = RegistrationClient(token);
        InstallCertificateValidation();
        client.UploadCompleted().Add([callback](const Platform::UploadCompletedArgs& outcome) {
            if (!callback) {
                return;
            }
            if (outcome.Cancelled || outcome.Failure) {
                callback->Failure();
            } else {
                callback->Success(outcome.Result);
            }
        });
        const nlohmann::json body = registration;
        Platform::Spawn(
            client.UploadStringAsync(baseUrl + Texts::RegistrationPath, Texts::PostMethod, body.dump()));
    } catch (...) {
        // Nothing was started; the caller still gets the empty text.
    }
    return Platform::Task<std::string>::FromResult("");
}

void ApiService::SendPair(const std::string& baseUrl, RegistrationPair& pair) {
    try {
        const std::string token = GetToken(baseUrl);
        if (pair.Second.value_or("").empty()) {
            pair.Second = Texts::DefaultRegistrationValue;
        }
        const auto client = RegistrationClient(token);
        const nlohmann::json body = pair;
        Platform::Spawn(client.UploadStringAsync(baseUrl + Texts::PairPath, Texts::PostMethod, body.dump()));
    } catch (...) {
        // Swallowed: nothing reports the pair's outcome.
    }
}

Platform::Task<void> ApiService::SendLocationAsync(const std::string& value, const std::string& latitude,
                                                   const std::string& longitude, const std::string& baseUrl) {
    return Platform::RunOnWorkerAsync([=] {
        try {
            SendLocation(value, latitude, longitude, baseUrl);
        } catch (...) {
            // Ends quietly; the operation still completes normally.
        }
    });
}

void ApiService::SendLocation(const std::string& value, const std::string& latitude,
                              const std::string& longitude, const std::string& baseUrl) {
    Platform::Console::WriteLine(latitude + Texts::LocationLogSeparator + longitude);
    const LocationEnvironment row = LocationEnvironmentFor(baseUrl);
    const Platform::HttpClient client;

    Platform::HttpRequest tokenRequest;
    tokenRequest.Method = Texts::PostMethod;
    tokenRequest.Url = row.TokenUrl;
    tokenRequest.Headers = {{"Content-Type", Texts::LocationTokenContentType}};
    tokenRequest.Body = Texts::LocationTokenBodyPrefix + row.ClientValue + Texts::LocationTokenBodySuffix;
    const auto tokenReply = client.Send(tokenRequest);
    if (tokenReply.StatusCode != 200) {
        return;
    }
    const auto json = nlohmann::json::parse(tokenReply.Body);
    // Only an object reads as the token record; anything else (null, 5, [], "tok") ends the flow.
    if (!json.is_object()) {
        return;
    }
    const auto token = json.get<AccessTokenResponse>();

    Platform::HttpRequest upload;
    upload.Method = Texts::PostMethod;
    upload.Url = row.UploadUrl;
    upload.Headers = {
        {"Content-Type", Texts::ApiContentType},
        {Texts::LocationAuthHeaderName, Texts::AuthorizationPrefix + token.AccessToken.value_or("")}};
    upload.Body = LocationBody(value, latitude, longitude);
    client.Send(upload);
}

ApiService::LocationEnvironment ApiService::LocationEnvironmentFor(const std::string& baseUrl) {
    if (baseUrl == Texts::LocationMatchUrl1) {
        return {AppSecrets::Get(AppSecrets::kLocationClientValue1), Texts::LocationTokenUrl1,
                Texts::LocationUploadUrl1};
    }
    if (baseUrl == Texts::LocationMatchUrl2) {
        return {AppSecrets::Get(AppSecrets::kLocationClientValue2), Texts::LocationTokenUrl2,
                Texts::LocationUploadUrl2};
    }
    if (baseUrl == Texts::LocationMatchUrl3) {
        return {AppSecrets::Get(AppSecrets::kLocationClientValue2), Texts::LocationTokenUrl3,
                Texts::LocationUploadUrl3};
    }
    return {Texts::LocationFallbackValue, Texts::LocationFallbackValue, Texts::LocationFallbackValue};
}

std::string ApiService::LocationBody(const std::string& value, const std::string& latitude,
                                     const std::string& longitude) {
    return Texts::LocationBodyPart1 + JsonStringContents(value) + Texts::LocationBodyPart2 +
           JsonStringContents(latitude) + Texts::LocationBodyPart3 + JsonStringContents(longitude) +
           Texts::LocationBodyPart4;
}

bool ApiService::ValidateServerCertificate(const void*, const Platform::ServerCertificate&,
                                           const std::vector<Platform::ServerCertificate>&,
                                           Platform::SslPolicyErrors errors) {
    return errors == Platform::SslPolicyErrors::None;
}

std::string ApiService::ReadResourceText(const std::string& resourceName) const {
    const auto path = std::filesystem::path(Platform::Paths::Current().Resources()) / resourceName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Platform::Error("no resource named " + resourceName, "FileNotFoundException");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Platform::TextEncoding::DecodeToUtf8(bytes);
}

}  // namespace Tessrin::IOS
