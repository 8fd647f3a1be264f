package com.duskward.game;

import android.webkit.WebResourceResponse;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

/**
 * Serves the web build from the app's own files on an https origin, so the page
 * is a secure context (storage, WebAssembly streaming) without any network.
 * Addresses of other hosts are left to the WebView (the score server).
 */
final class AssetHandler {
    static final String HOST = "appassets.androidplatform.net";
    static final String PREFIX = "/assets/";
    static final String START = "https://" + HOST + PREFIX + "index.html";

    interface Files {
        InputStream open(String path) throws IOException;
    }

    private final Files files;

    AssetHandler(Files files) { this.files = files; }

    /** The response for a request, or null when the address is not this origin's. */
    WebResourceResponse handle(String method, String url) {
        URI uri;
        try {
            uri = new URI(url);
        } catch (URISyntaxException e) {
            return null;
        }
        if (!"https".equals(uri.getScheme()) || !HOST.equals(uri.getHost()) || uri.getPort() != -1) return null;
        if (!"GET".equals(method) && !"HEAD".equals(method)) return text(405, "Method Not Allowed", "only GET and HEAD\n");
        String path = uri.getPath();
        if (path == null || !path.startsWith(PREFIX)) return notFound();
        String rel = path.substring(PREFIX.length());
        if (rel.isEmpty() || rel.endsWith("/")) rel += "index.html";
        // Only the packaged files: no climbing out, no odd names.
        for (String part : rel.split("/", -1))
            if (part.isEmpty() || part.equals(".") || part.equals("..") || part.indexOf('\\') >= 0) return notFound();
        InputStream in;
        try {
            in = files.open(rel);
        } catch (IOException e) {
            return notFound();
        }
        String type = mimeType(rel);
        String encoding = type.startsWith("text/") || type.endsWith("json") ? "utf-8" : null;
        Map<String, String> headers = new HashMap<String, String>();
        // The files change only with the app, which brings a new WebView cache key anyway.
        headers.put("Cache-Control", "no-cache");
        return new WebResourceResponse(type, encoding, 200, "OK", headers, in);
    }

    static String mimeType(String path) {
        String ext = path.substring(path.lastIndexOf('.') + 1);
        switch (ext) {
            case "html": return "text/html";
            case "js": return "text/javascript";
            case "wasm": return "application/wasm";
            case "json": return "application/json";
            case "webmanifest": return "application/manifest+json";
            case "png": return "image/png";
            case "svg": return "image/svg+xml";
            case "css": return "text/css";
            case "txt": return "text/plain";
            default: return "application/octet-stream";
        }
    }

    private static WebResourceResponse notFound() { return text(404, "Not Found", "not found\n"); }

    private static WebResourceResponse text(int status, String reason, String body) {
        return new WebResourceResponse("text/plain", "utf-8", status, reason, new HashMap<String, String>(),
                new ByteArrayInputStream(body.getBytes(StandardCharsets.UTF_8)));
    }
}
