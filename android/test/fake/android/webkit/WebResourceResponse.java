package android.webkit;
import java.io.InputStream;
import java.util.Map;
public class WebResourceResponse {
    private final String mime, encoding, reason;
    private final int status;
    private final Map<String, String> headers;
    private final InputStream data;
    public WebResourceResponse(String mime, String encoding, int status, String reason, Map<String, String> headers, InputStream data) {
        // As the platform's: a reason is required and the status must be an HTTP one.
        if (status < 100 || status > 599) throw new IllegalArgumentException("status " + status);
        if (reason == null || reason.trim().isEmpty()) throw new IllegalArgumentException("no reason phrase");
        this.mime = mime; this.encoding = encoding; this.status = status; this.reason = reason; this.headers = headers; this.data = data;
    }
    public String getMimeType() { return mime; }
    public String getEncoding() { return encoding; }
    public int getStatusCode() { return status; }
    public String getReasonPhrase() { return reason; }
    public Map<String, String> getResponseHeaders() { return headers; }
    public InputStream getData() { return data; }
}
