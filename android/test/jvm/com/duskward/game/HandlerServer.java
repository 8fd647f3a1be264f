package com.duskward.game;

import android.webkit.WebResourceResponse;
import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpHandler;
import com.sun.net.httpserver.HttpServer;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The app's request handler answering for a browser, from the files inside an APK:
 *   GET /fetch?method=M&url=U   the handler's response (status 599 when it leaves U to the WebView)
 *   GET /script/NAME            the script the Activity runs in the page (back, hidden, visible, poll)
 * On the loopback address only; prints "handler at http://127.0.0.1:PORT/".
 *   java com.duskward.game.HandlerServer APK
 */
public final class HandlerServer {
    public static void main(String[] args) throws IOException {
        final ZipFile apk = new ZipFile(args[0]);
        final AssetHandler handler = new AssetHandler(new AssetHandler.Files() {
            @Override
            public InputStream open(String path) throws IOException {
                ZipEntry e = apk.getEntry("assets/" + path);
                if (e == null || e.isDirectory()) throw new java.io.FileNotFoundException(path);
                return apk.getInputStream(e);
            }
        });
        HttpServer server = HttpServer.create(new InetSocketAddress("127.0.0.1", 0), 16);
        server.createContext("/fetch", new HttpHandler() {
            @Override
            public void handle(HttpExchange x) throws IOException {
                Map<String, String> q = query(x.getRequestURI().getRawQuery());
                WebResourceResponse r = handler.handle(q.get("method"), q.get("url"));
                if (r == null) {
                    send(x, 599, "text/plain", new HashMap<String, String>(), new byte[0]);
                    return;
                }
                String type = r.getMimeType() + (r.getEncoding() != null ? "; charset=" + r.getEncoding() : "");
                send(x, r.getStatusCode(), type, r.getResponseHeaders(), readAll(r.getData()));
            }
        });
        server.createContext("/script/", new HttpHandler() {
            @Override
            public void handle(HttpExchange x) throws IOException {
                String name = x.getRequestURI().getPath().substring("/script/".length());
                String s = name.equals("back") ? Page.BACK : name.equals("hidden") ? Page.visibility(true)
                        : name.equals("visible") ? Page.visibility(false) : name.equals("poll") ? Page.poll(0, 0, 0, 0) : null;
                if (s == null) send(x, 404, "text/plain", new HashMap<String, String>(), new byte[0]);
                else send(x, 200, "text/javascript", new HashMap<String, String>(), s.getBytes(StandardCharsets.UTF_8));
            }
        });
        server.start();
        System.out.println("handler at http://127.0.0.1:" + server.getAddress().getPort() + "/");
        System.out.flush();
    }

    static Map<String, String> query(String raw) throws IOException {
        Map<String, String> out = new HashMap<>();
        if (raw == null) return out;
        for (String kv : raw.split("&")) {
            int eq = kv.indexOf('=');
            if (eq > 0) out.put(kv.substring(0, eq), URLDecoder.decode(kv.substring(eq + 1), "UTF-8"));
        }
        return out;
    }

    static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[65536];
        for (int n; (n = in.read(buf)) > 0; ) out.write(buf, 0, n);
        in.close();
        return out.toByteArray();
    }

    static void send(HttpExchange x, int status, String type, Map<String, String> headers, byte[] body) throws IOException {
        x.getResponseHeaders().set("Content-Type", type);
        for (Map.Entry<String, String> h : headers.entrySet()) x.getResponseHeaders().set(h.getKey(), h.getValue());
        x.sendResponseHeaders(status, body.length == 0 ? -1 : body.length);
        OutputStream out = x.getResponseBody();
        out.write(body);
        out.close();
    }
}
