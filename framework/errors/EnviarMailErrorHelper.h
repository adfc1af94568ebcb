#pragma once
// TMailErrorHelper turns a negative SMTP reply received while authenticating into a Portuguese
// message that tells the user what to change, with advice for Gmail and Outlook hosts.
//
// The user's mistakes (530, 534, 535, 550 "user unknown") are raised as ETovraException, which the
// global error manager shows without reporting; a relay refusal (other 550) and every other code
// are raised as a plain Exception, which it reports. Any thread may call it.

#include "platform/net/Net.Smtp.h"

#include <string>

class TMailErrorHelper {
public:
    TMailErrorHelper() = delete;

    // Always raises the translated error of E; AHost is the host the client was connected to.
    [[noreturn]] static void RaiseFriendlyError(const net::ESmtpReplyError& E, const std::string& AHost);
};
