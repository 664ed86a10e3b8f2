// The web view helper: hosts one WebKitGTK view in a GtkPlug for a TesselPlatform web view
// component in another process, which embeds the plug's window. It talks to that process
// over one socket (framing in WireFormat.h, messages in HelperProtocol.h) and exits when
// the socket closes, when asked to quit, or when its plug is destroyed.
//
// A spare helper (--spare) is started ahead of a window that does not exist yet: it builds
// its view and starts the page's web process on an empty document at once, then waits for its
// window's background colour before it says it is ready to be embedded.
//
// Usage: tessel-webview-helper --fd N [--background R,G,B] [--native-integration] [--spare]

#include "WireFormat.h"
#include "helper/PageBridgeScript.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <json-glib/json-glib.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Wire = TesselPlatform::Wire;

namespace
{

struct Helper
{
    int fd = -1;
    Wire::FrameDecoder decoder;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    std::map<gint64, WebKitURISchemeRequest*> pendingRequests;
    gint64 nextRequestId = 0;
    GtkCssProvider* backgroundStyle = nullptr;
    bool awaitingBackground = false;   // a spare says "ready" once it has its colour
    bool quitting = false;

    // The view is mapped only while both hold, so that WebKit paints and animates nothing
    // that nobody can see: the component's own visibility flag, and whether the X server
    // shows the plug's window (viewable: it and every window above it mapped).
    bool componentVisible = true;
    bool plugViewable = false;
    bool plugWasViewable = false;   // until then the view stays mapped: see showViewWhileSeen
};

Helper helper;

void quit()
{
    if (helper.quitting)
        return;
    helper.quitting = true;
    // A helper whose socket closes before its main loop runs (a spare the host never used)
    // has no loop to leave: main() sees the flag and does not enter it.
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void sendFrame (const std::string& frame)
{
    if (helper.quitting || frame.empty())
        return;

    size_t sent = 0;
    while (sent < frame.size())
    {
        const auto n = ::send (helper.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            quit();
            return;
        }
        sent += (size_t) n;
    }
}

//==============================================================================
void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    auto* value = webkit_javascript_result_get_js_value (result);
    if (! jsc_value_is_string (value))
        return;

    gchar* text = jsc_value_to_string (value);
    sendFrame (Wire::encodeFrame ("{\"type\":\"event\"}", text));
    g_free (text);
}

void finishRequest (WebKitURISchemeRequest* request, int status, const char* mimeType, GBytes* bytes)
{
    auto* stream = g_memory_input_stream_new_from_bytes (bytes);
    auto* response = webkit_uri_scheme_response_new (stream, (gint64) g_bytes_get_size (bytes));
    webkit_uri_scheme_response_set_status (response, (guint) status, status == 200 ? "OK" : "Not Found");
    if (mimeType != nullptr)
    {
        webkit_uri_scheme_response_set_content_type (response, mimeType);

        // Also as a header, so that page scripts reading the response see it.
        auto* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace (headers, "Content-Type", mimeType);
        webkit_uri_scheme_response_set_http_headers (response, headers);
    }
    webkit_uri_scheme_request_finish_with_response (request, response);
    g_object_unref (response);
    g_object_unref (stream);
}

void onResourceRequest (WebKitURISchemeRequest* request, gpointer)
{
    // The scheme is shared with other hosts; only the resource root goes to the provider.
    if (! Wire::isUnderResourceRoot (webkit_uri_scheme_request_get_uri (request)))
    {
        auto* empty = g_bytes_new (nullptr, 0);
        finishRequest (request, 404, "text/plain", empty);
        g_bytes_unref (empty);
        return;
    }

    const auto id = helper.nextRequestId++;
    helper.pendingRequests[id] = WEBKIT_URI_SCHEME_REQUEST (g_object_ref (request));
    const std::string header = "{\"type\":\"resourceRequest\",\"id\":" + std::to_string (id) + "}";
    sendFrame (Wire::encodeFrame (header, webkit_uri_scheme_request_get_uri (request)));
}

gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        const char* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));

        if (uri == nullptr || ! Wire::isUnderResourceRoot (uri))
        {
            webkit_policy_decision_ignore (decision);
            return TRUE;
        }
    }

    return FALSE;
}

//==============================================================================
void sendDelivered (gint64 ack)
{
    sendFrame (Wire::encodeFrame ("{\"type\":\"delivered\",\"id\":" + std::to_string (ack) + "}"));
}

// Runs when the page has run its listeners for an event, or could not (the page or its web
// process went); either way nothing of it is still on its way.
void onDeliveredToPage (GObject* view, GAsyncResult* result, gpointer ackHolder)
{
    auto* ack = static_cast<gint64*> (ackHolder);
    GError* error = nullptr;
    if (auto* value = webkit_web_view_call_async_javascript_function_finish (WEBKIT_WEB_VIEW (view), result, &error))
        g_object_unref (value);
    g_clear_error (&error);
    sendDelivered (*ack);
    delete ack;
}

void deliverToPage (const std::string& messageText, gint64 ack)
{
    if (! g_utf8_validate (messageText.data(), (gssize) messageText.size(), nullptr))
    {
        if (ack >= 0)
            sendDelivered (ack);
        return;
    }

    GVariantBuilder arguments;
    g_variant_builder_init (&arguments, G_VARIANT_TYPE ("a{sv}"));
    g_variant_builder_add (&arguments, "{sv}", "message", g_variant_new_string (messageText.c_str()));

    static const char* body =
        "const backend = window.__JUCE__ && window.__JUCE__.backend;"
        "if (backend && typeof backend.__tesselDeliver === 'function') backend.__tesselDeliver (message);";

    webkit_web_view_call_async_javascript_function (helper.view, body, -1, g_variant_builder_end (&arguments),
                                                    nullptr, nullptr, nullptr,
                                                    ack >= 0 ? onDeliveredToPage : nullptr,
                                                    ack >= 0 ? new gint64 (ack) : nullptr);
}

//==============================================================================
// A window that is minimised, on another workspace, or hidden by its host (a plug-in window a
// host unmaps on close and keeps) is no longer viewable, though nothing tells the plug: only
// its own window's mapping is reported to it, not that of the windows above it. Unmapping the
// view then makes WebKit stop painting, hold its animations and treat the page as hidden; the
// page keeps running and keeps receiving events, so it is current when it shows again.
//
// Becoming viewable is reported to the plug at once (a VisibilityNotify for every window that
// becomes viewable), so a window that shows again maps its view without delay. Becoming
// unviewable through a window above is reported to nobody here, so the plug's state is also
// read every so often; that costs one round trip to the X server.
constexpr guint viewableCheckMs = 250;

bool plugIsViewable()
{
    auto* window = helper.plug != nullptr ? gtk_widget_get_window (helper.plug) : nullptr;
    if (window == nullptr)
        return false;

    auto* display = gdk_window_get_display (window);
    XWindowAttributes attributes {};
    gdk_x11_display_error_trap_push (display);
    const auto found = XGetWindowAttributes (GDK_DISPLAY_XDISPLAY (display), GDK_WINDOW_XID (window), &attributes);
    gdk_x11_display_error_trap_pop_ignored (display);
    return found != 0 && attributes.map_state == IsViewable;
}

void showViewWhileSeen()
{
    if (helper.view == nullptr)
        return;

    // Until its window first shows, the view stays mapped, as a new view always was: its page
    // boots and draws as before, and the window opens on a drawn page. Child visibility maps
    // and unmaps the view without a new layout of the plug.
    const bool shown = helper.componentVisible && (helper.plugViewable || ! helper.plugWasViewable);
    if (gtk_widget_get_child_visible (GTK_WIDGET (helper.view)) != (gboolean) shown)
        gtk_widget_set_child_visible (GTK_WIDGET (helper.view), shown);
}

void checkViewable()
{
    helper.plugViewable = plugIsViewable();
    helper.plugWasViewable = helper.plugWasViewable || helper.plugViewable;
    showViewWhileSeen();
}

gboolean onPlugWindowEvent (GtkWidget*, GdkEvent*, gpointer)
{
    checkViewable();
    return FALSE;
}

void followViewability()
{
    gtk_widget_add_events (helper.plug, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect (helper.plug, "visibility-notify-event", G_CALLBACK (onPlugWindowEvent), nullptr);
    g_signal_connect (helper.plug, "map-event", G_CALLBACK (onPlugWindowEvent), nullptr);
    g_signal_connect (helper.plug, "unmap-event", G_CALLBACK (onPlugWindowEvent), nullptr);
    g_timeout_add (viewableCheckMs, +[] (gpointer) { checkViewable(); return (gboolean) G_SOURCE_CONTINUE; }, nullptr);
    checkViewable();
}

void applyBackground (const GdkRGBA& colour);
void sendReady();

// The helper reads JSON with json-glib: a JavaScriptCore context of its own in this process
// stops WebKit from loading anything.
void handleFrame (const Wire::Frame& frame)
{
    auto* root = json_from_string (frame.json.c_str(), nullptr);
    if (root == nullptr)
        return;

    if (JSON_NODE_HOLDS_OBJECT (root))
    {
        auto* header = json_node_get_object (root);
        const std::string type = json_object_get_string_member_with_default (header, "type", "");

        if (type == "load")
        {
            if (Wire::isUnderResourceRoot (frame.attachment))
                webkit_web_view_load_uri (helper.view, frame.attachment.c_str());
        }
        else if (type == "emit")
        {
            deliverToPage (frame.attachment, json_object_get_int_member_with_default (header, "ack", -1));
        }
        else if (type == "resource")
        {
            const auto id = json_object_get_int_member_with_default (header, "id", -1);
            const auto status = json_object_get_int_member_with_default (header, "status", 404);
            auto it = helper.pendingRequests.find (id);

            if (it != helper.pendingRequests.end())
            {
                auto* request = it->second;
                helper.pendingRequests.erase (it);

                if (status == 200)
                {
                    const char* mimeType = json_object_get_string_member_with_default (header, "mimeType", nullptr);
                    auto* bytes = g_bytes_new (frame.attachment.data(), frame.attachment.size());
                    finishRequest (request, 200, mimeType, bytes);
                    g_bytes_unref (bytes);
                }
                else
                {
                    auto* bytes = g_bytes_new (nullptr, 0);
                    finishRequest (request, 404, "text/plain", bytes);
                    g_bytes_unref (bytes);
                }

                g_object_unref (request);
            }
        }
        else if (type == "background")
        {
            const auto channel = [header] (const char* name)
            {
                return (double) (json_object_get_int_member_with_default (header, name, 0) & 0xff) / 255.0;
            };
            applyBackground ({ channel ("red"), channel ("green"), channel ("blue"), 1.0 });

            if (helper.awaitingBackground)
            {
                helper.awaitingBackground = false;
                sendReady();
            }
        }
        else if (type == "visibility")
        {
            helper.componentVisible = json_object_get_boolean_member_with_default (header, "visible", TRUE);
            showViewWhileSeen();
        }
        else if (type == "reload")
        {
            webkit_web_view_reload (helper.view);
        }
        else if (type == "quit")
        {
            quit();
        }
    }

    json_node_unref (root);
}

gboolean onSocketReadable (gint, GIOCondition, gpointer)
{
    char buffer[65536];
    const auto n = ::recv (helper.fd, buffer, sizeof (buffer), 0);

    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;

    if (n <= 0)
    {
        quit();
        return G_SOURCE_REMOVE;
    }

    helper.decoder.feed (buffer, (size_t) n);

    Wire::Frame frame;
    while (! helper.quitting && helper.decoder.next (frame))
        handleFrame (frame);

    if (helper.decoder.isBroken())
    {
        quit();
        return G_SOURCE_REMOVE;
    }

    return G_SOURCE_CONTINUE;
}

//==============================================================================
// When the page's web process ends (it crashed, or was killed), the component is told and
// decides when the page comes back ("reload"): it paces the tries and shows the window's own
// message meanwhile. The view starts a new web process on reload, and the page asks the
// program for its state again.
void onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    if (helper.quitting || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;

    std::fprintf (stderr, "tessel-webview-helper: the page's web process ended\n");
    sendFrame (Wire::encodeFrame ("{\"type\":\"pageStopped\"}"));
}

//==============================================================================
std::string dataFolder (const gchar* base)
{
    gchar* path = g_build_filename (base, "TesselQuillon", "WebView", nullptr);
    std::string result (path);
    g_free (path);
    return result;
}

WebKitWebView* createView (bool nativeIntegration)
{
    const auto dataDir = dataFolder (g_get_user_data_dir());
    const auto cacheDir = dataFolder (g_get_user_cache_dir());

    auto* dataManager = webkit_website_data_manager_new ("base-data-directory", dataDir.c_str(),
                                                         "base-cache-directory", cacheDir.c_str(),
                                                         nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager (dataManager);
    g_object_unref (dataManager);

    webkit_web_context_set_cache_model (context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const auto rootScheme = std::string (Wire::resourceRoot.substr (0, Wire::resourceRoot.find (':')));
    webkit_web_context_register_uri_scheme (context, rootScheme.c_str(), onResourceRequest, nullptr, nullptr);

    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, rootScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, rootScheme.c_str());

    auto* content = webkit_user_content_manager_new();

    if (nativeIntegration)
    {
        g_signal_connect (content, "script-message-received::tesselBridge", G_CALLBACK (onScriptMessage), nullptr);
        webkit_user_content_manager_register_script_message_handler (content, "tesselBridge");

        auto* script = webkit_user_script_new (pageBridgeScript,
                                               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               nullptr, nullptr);
        webkit_user_content_manager_add_script (content, script);
        webkit_user_script_unref (script);
    }

    auto* view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                                "web-context", context,
                                                "user-content-manager", content,
                                                nullptr));
    g_object_unref (content);
    helper.context = context; // the view does not keep its context alive

    auto* settings = webkit_web_view_get_settings (view);
    webkit_settings_set_default_charset (settings, "utf-8");
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    // Composited drawing goes through GL, which on a machine without a GPU is Mesa's software
    // renderer: it costs the most memory and CPU there, and can take the web process down.
    // Drawing without it is cheaper on such machines and needs no GL at all.
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect (view, "decide-policy", G_CALLBACK (onDecidePolicy), nullptr);
    g_signal_connect (view, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), nullptr);
    return view;
}

// What GTK draws in this process takes the page's colours from one style sheet, for the
// screen: the plug and the view (by their name) show the component's background colour until
// the page draws, not the theme's window colour; and the view's tooltips (the page's `title`s)
// show on that background in a text colour readable on it. Nothing else is restyled: a rule
// for every widget also reached the tooltip window and whatever else GTK shows for the view.
//
// The tooltip's colour is a background image rather than a background colour. GTK can make an
// opaque CSS background colour the X background of a widget's window, which the X server
// paints wherever it exposes the window before GTK has drawn into it: a box without text, for
// as long as a busy helper takes to draw. An image never becomes the X background, so until
// the tooltip is drawn the screen there keeps showing the page.
constexpr const char* pageWidgetName = "tessel-page";

std::string cssColour (const GdkRGBA& colour)
{
    gchar* text = gdk_rgba_to_string (&colour);
    std::string result (text);
    g_free (text);
    return result;
}

// Most of the way to white on a dark background, to black on a light one.
GdkRGBA textColourOn (const GdkRGBA& background)
{
    const auto luminance = 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
    const auto target = luminance < 0.5 ? 1.0 : 0.0;
    const auto towards = [target] (double channel) { return channel + (target - channel) * 0.8; };
    return { towards (background.red), towards (background.green), towards (background.blue), 1.0 };
}

std::string pageStyleSheet (const GdkRGBA& background)
{
    const auto fill = cssColour (background);
    return std::string ("#") + pageWidgetName + " { background-color: " + fill + "; background-image: none; }\n"
         + "tooltip.background { background-color: transparent; background-image: linear-gradient(" + fill + ", " + fill + "); }\n"
         + "tooltip label { color: " + cssColour (textColourOn (background)) + "; }\n";
}

// The style sheet above, and the colour set on the plug's X window so that the server fills
// it before GTK draws anything. A spare gets its colour again once it knows its window, before
// it is embedded.
void applyBackground (const GdkRGBA& colour)
{
    if (helper.backgroundStyle == nullptr)
    {
        helper.backgroundStyle = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen (gdk_screen_get_default(), GTK_STYLE_PROVIDER (helper.backgroundStyle),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data (helper.backgroundStyle, pageStyleSheet (colour).c_str(), -1, nullptr);

    if (helper.plug != nullptr)
    {
        gtk_widget_set_name (helper.plug, pageWidgetName);
        gtk_widget_realize (helper.plug);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba (gtk_widget_get_window (helper.plug), &colour);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    if (helper.view != nullptr)
    {
        gtk_widget_set_name (GTK_WIDGET (helper.view), pageWidgetName);
        webkit_web_view_set_background_color (helper.view, &colour);
    }
}

void sendReady()
{
    gdk_display_sync (gtk_widget_get_display (helper.plug));
    const auto plugId = (unsigned long) gtk_plug_get_id (GTK_PLUG (helper.plug));
    sendFrame (Wire::encodeFrame ("{\"type\":\"ready\",\"plug\":" + std::to_string (plugId) + "}"));
}

GdkRGBA parseBackground (const char* text)
{
    GdkRGBA colour { 0.0, 0.0, 0.0, 1.0 };
    unsigned r = 0, g = 0, b = 0;
    if (text != nullptr && std::sscanf (text, "%u,%u,%u", &r, &g, &b) == 3)
    {
        colour.red = (r & 0xff) / 255.0;
        colour.green = (g & 0xff) / 255.0;
        colour.blue = (b & 0xff) / 255.0;
    }
    return colour;
}

} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);

    const char* background = nullptr;
    bool nativeIntegration = false;
    bool spare = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--fd") == 0 && i + 1 < argc)
            helper.fd = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--background") == 0 && i + 1 < argc)
            background = argv[++i];
        else if (std::strcmp (argv[i], "--native-integration") == 0)
            nativeIntegration = true;
        else if (std::strcmp (argv[i], "--spare") == 0)
            spare = true;
    }

    if (helper.fd < 0)
    {
        std::fprintf (stderr, "usage: %s --fd N [--background R,G,B] [--native-integration] [--spare]\n", argv[0]);
        return 2;
    }

    // The channel came without close-on-exec, as a descriptor handed to a new program must.
    // Set it again before anything starts a process: WebKit's network and web processes would
    // otherwise inherit it, keep it open after this helper died, and the program would learn of
    // the death only when the last of them ended. They have no use for it either.
    if (::fcntl (helper.fd, F_SETFD, FD_CLOEXEC) != 0)
    {
        std::fprintf (stderr, "tessel-webview-helper: fd %d is not open\n", helper.fd);
        return 2;
    }

    // The plug is embedded into an X11 window, whatever the session would otherwise pick.
    gdk_set_allowed_backends ("x11");

    if (! gtk_init_check (&argc, &argv))
        return 1;

    const auto colour = parseBackground (background);
    helper.view = createView (nativeIntegration);
    helper.plug = gtk_plug_new (0);
    applyBackground (colour);
    // An empty document of the resource root starts the page's web process now, alongside the
    // rest of the start, rather than when the first address arrives. It draws only the
    // background colour, which the view has by now.
    webkit_web_view_load_html (helper.view, "<!DOCTYPE html><html></html>", std::string (Wire::resourceRoot).c_str());
    gtk_container_add (GTK_CONTAINER (helper.plug), GTK_WIDGET (helper.view));
    g_signal_connect (helper.plug, "destroy", G_CALLBACK (+[] (GtkWidget*, gpointer) { helper.plug = nullptr; quit(); }), nullptr);
    gtk_widget_show_all (helper.plug);
    followViewability();

    g_unix_fd_add (helper.fd, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), onSocketReadable, nullptr);

    if (spare)
        helper.awaitingBackground = true;
    else
        sendReady();

    if (! helper.quitting)
        gtk_main();

    for (auto& entry : helper.pendingRequests)
        g_object_unref (entry.second);
    helper.pendingRequests.clear();

    if (helper.plug != nullptr)
        gtk_widget_destroy (helper.plug);

    ::close (helper.fd);
    return 0;
}
