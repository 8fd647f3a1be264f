package android.net;
public class Uri {
    private final java.net.URI uri;
    private Uri(String s) { uri = java.net.URI.create(s); }
    public static Uri parse(String s) { return new Uri(s); }
    public String getHost() { return uri.getHost(); }
    @Override public String toString() { return uri.toString(); }
}
